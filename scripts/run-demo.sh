#!/usr/bin/env bash
# Builds the system and starts the acquisition program Tamsen in a working
# folder made from the shipped runtime files (build/demo). The demo
# configuration points every device address at loopback.
# Without a display the program runs offscreen; Ctrl-C closes it through its
# normal shutdown.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build"

work="$build/demo"
mkdir -p "$work"
# Keep a surveyor's changes to an existing demo folder; add what is missing.
cp -rn "$build/res/." "$work/"
# A fresh demo folder records into its own TamsenData folder.
work_abs=$(cd "$work" && pwd)
mkdir -p "$work_abs/TamsenData"
sed -i -E "s|^PRJPATH=[[:space:]]*\r?$|PRJPATH=$work_abs/TamsenData|" "$work/SystemCfg.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  echo "No display: Tamsen runs offscreen; its logs are $work/Tamsen.vpj and $work/QMV.vpj. Ctrl-C to close."
fi
cd "$work"
exec "../bin/Tamsen" "$@"
