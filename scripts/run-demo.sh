#!/usr/bin/env bash
# Builds the system and starts the acquisition program in a fresh working
# folder, fed over loopback by the data-sending tool with the bundled
# synthetic recording.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build"
if [ ! -x "$build/bin/Tamsen" ]; then
  echo "Tamsen is not part of this build yet; built: $(ls "$build/bin" 2>/dev/null | tr '\n' ' ')"
  exit 1
fi
