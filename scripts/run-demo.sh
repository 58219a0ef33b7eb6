#!/usr/bin/env bash
# Builds the system and runs the whole chain without a sonar: Tamsen starts in
# a working folder made from the shipped runtime files (build/demo), and the
# data-sending tool's headless player plays a synthetic survey recording into
# Tamsen's simulation input, over and over. The demo configuration points
# every device address at loopback.
# Without a display Tamsen runs offscreen. Ctrl-C closes the player (which
# switches Tamsen back to its device input) and then Tamsen, each in order.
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

# The synthetic survey: a raw recording of a 60 m deep seabed with a gentle slope.
recording="$work_abs/Recordings/1.ndf"
if [ ! -f "$recording" ]; then
  mkdir -p "$work_abs/Recordings"
  "$build/bin/tamsen-survey-gen" --ndf --out "$recording" --pings 100 --depth 60 --slope 3
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  echo "No display: Tamsen runs offscreen."
fi
echo "Tamsen's logs: $work/Tamsen.vpj and $work/QMV.vpj; its recordings: $work/TamsenData. Ctrl-C to close."

cd "$work"
../bin/Tamsen "$@" &
tamsen=$!
../bin/pingcaster-play --loop "$recording" &
player=$!

close_all() {
  trap - INT TERM
  kill -INT "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  kill -TERM "$tamsen" 2>/dev/null || true
  wait "$tamsen" 2>/dev/null || true
}
trap close_all INT TERM
# Tamsen closing by itself (its window or its close command) ends the player too.
wait "$tamsen" || true
kill -INT "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
