#!/usr/bin/env bash
# Idle cost of the acquisition program: starts Tamsen offscreen in a fresh
# working folder made from the built runtime files, with nothing connected,
# lets it settle, then samples the CPU time the process used over a window
# (20 s unless SECONDS_TO_SAMPLE says otherwise) and prints it as a share of
# one core, with the busiest threads. Target: below 0.5 % of a core.
#
# Usage: scripts/bench-idle-cpu.sh [build-dir]   (default: build)
# The program is closed with SIGTERM afterwards (killed if it does not end).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
window=${SECONDS_TO_SAMPLE:-20}
settle=${SETTLE_SECONDS:-5}
target_percent=0.5

work=$(mktemp -d /tmp/tamsen-idle.XXXXXX)
cp -r "$build/res/." "$work/"
mkdir -p "$work/TamsenData"
sed -i -E "s|^PRJPATH=[[:space:]]*\r?$|PRJPATH=$work/TamsenData|" "$work/SystemCfg.ini"

cd "$work"
QT_QPA_PLATFORM=offscreen "$build/bin/Tamsen" >"$work/stdout.txt" 2>&1 &
pid=$!
finish() {
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# CPU time of one thread in nanoseconds (the scheduler's own account), summed
# over the threads that exist at the end of the window.
thread_ns() { awk '{print $1}' "$1/schedstat" 2>/dev/null || echo 0; }

sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "Tamsen ended early:"; cat "$work/stdout.txt"; exit 1; }

declare -A before
for t in /proc/$pid/task/*; do before[${t##*/}]=$(thread_ns "$t"); done
start_ns=$(date +%s%N)
sleep "$window"
end_ns=$(date +%s%N)
declare -A used
total=0
for t in /proc/$pid/task/*; do
  tid=${t##*/}
  used[$tid]=$(( $(thread_ns "$t") - ${before[$tid]:-0} ))
  total=$((total + used[$tid]))
done

percent=$(awk -v u="$total" -v a="$start_ns" -v b="$end_ns" 'BEGIN {printf "%.3f", 100 * u / (b - a)}')
echo "Tamsen idle: ${percent} % of a core over ${window} s (target < ${target_percent} %)"
echo "busiest threads (microseconds of CPU in the window):"
for tid in "${!used[@]}"; do
  echo "  $((used[$tid] / 1000)) tid $tid"
done | sort -rn | head -8
awk -v p="$percent" -v t="$target_percent" 'BEGIN {exit !(p < t)}'
