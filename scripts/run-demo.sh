#!/usr/bin/env bash
# Builds the system and runs the whole chain without a sonar: Tamsen starts in
# a working folder made from the shipped runtime files (build/demo), and the
# data-sending tool's headless player plays a synthetic survey recording into
# Tamsen's simulation input, over and over. The demo configuration points
# every device address at loopback.
# Tamsen records only between the surveyor's start and stop of work, and work
# starts only while Tamsen listens to its device input: with a display the
# script waits until the surveyor has pressed F1 (Start Work) in Tamsen's
# window (its record files appear) before the player switches Tamsen to the
# simulation input. Without a display Tamsen runs offscreen, nobody can start
# work, and the pings are processed but not recorded.
# Ctrl-C closes the player (which switches Tamsen back to its device input) and
# then Tamsen, each in order, and lists the recorded files.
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

# Project set-up prepares the recorders only where the surveyor's parameter
# file exists: an empty one stands for the built-in parameters.
[ -f "$work/sonarConfigPara.ini" ] || : > "$work/sonarConfigPara.ini"

# The synthetic survey: a raw recording of a 20 m deep seabed with a gentle slope.
recording="$work_abs/Recordings/1.ndf"
if [ ! -f "$recording" ]; then
  mkdir -p "$work_abs/Recordings"
  "$build/bin/tamsen-survey-gen" --ndf --out "$recording" --pings 100 --depth 20 --slope 3
fi

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
case "${QT_QPA_PLATFORM:-}" in offscreen|minimal) headless=1 ;; esac
data="$work_abs/TamsenData"
echo "Tamsen's logs: $work/Tamsen.vpj and $work/QMV.vpj; its recordings: $data. Ctrl-C to close."

# The record files (processed and raw) under the data folder.
record_files() {
  find "$data" -type f \( -name '*.vrk' -o -name '*.ndf' \) 2>/dev/null | sort
}
list_record_files() {
  local files
  files=$(record_files)
  if [ -z "$files" ]; then
    echo "No recorded files in $data (work was not started)."
  else
    echo "Recorded files in $data:"
    while IFS= read -r f; do
      printf '  %12d bytes  %s\n' "$(stat -c %s "$f")" "${f#"$data"/}"
    done <<<"$files"
  fi
}

cd "$work"
../bin/Tamsen "$@" &
tamsen=$!
player=

close_all() {
  trap - INT TERM
  if [ -n "$player" ]; then
    kill -INT "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
  fi
  kill -TERM "$tamsen" 2>/dev/null || true
  wait "$tamsen" 2>/dev/null || true
  list_record_files
  exit 0
}
trap close_all INT TERM

if [ "$headless" = 1 ]; then
  echo "No display: Tamsen runs offscreen, nobody can press F1 (Start Work), so the played pings are processed but not recorded."
else
  before=$(record_files)
  echo
  echo "  >>> In Tamsen's window press F1 (Start Work) and answer Yes: recording starts."
  echo "  >>> The survey is played once work has started. Ctrl-C here closes everything."
  echo
  while kill -0 "$tamsen" 2>/dev/null && [ "$(record_files)" = "$before" ]; do
    sleep 1
  done
  if ! kill -0 "$tamsen" 2>/dev/null; then
    wait "$tamsen" || true
    list_record_files
    exit 0
  fi
  echo "Work started: playing the survey into Tamsen; Ctrl-C to stop and close."
fi
../bin/pingcaster-play --loop "$recording" &
player=$!

# Tamsen closing by itself (its window or its close command) ends the player too.
wait "$tamsen" || true
kill -INT "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
list_record_files
