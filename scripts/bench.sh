#!/usr/bin/env bash
# Builds Brask with its benchmarks and runs them one after another (a few minutes). Each prints its
# figures as ratios against its peer or limit measured in the same run.
#
#   bash scripts/bench.sh           every benchmark, full length; fails when one misses its target
#   bash scripts/bench.sh --short   the game's X11 benchmarks with few samples (about a minute),
#                                   as CI runs them: fails when one cannot run; a missed target is
#                                   reported but, on so few samples on a shared machine, not fatal
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = "--short" ]; then
  short=1
fi
bash scripts/install-deps.sh
cmake -S . -B build -DBRASK_TESTS=ON -DBRASK_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"

# Runs one benchmark; status 2 means it ran but missed a target.
missed=0
run() {
  echo "== ${1##*/} ${*:2}"
  local status=0
  "./build/bench/$1" "${@:2}" || status=$?
  if [ "$status" -eq 2 ]; then
    missed=1
  elif [ "$status" -ne 0 ]; then
    echo "${1##*/} failed (status $status)" >&2
    exit "$status"
  fi
}

if [ "$short" -eq 1 ]; then
  run x11/x11_startup_bench 3
  run x11/x11_present_bench 60
  run x11/x11_latency_bench 60 1
  if [ "$missed" -eq 1 ]; then
    echo "Some targets were missed in the short run (see above); run scripts/bench.sh for full figures."
  fi
  exit 0
fi

for bench in display/display_bench bitmap/bitmap_bench audio/audio_bench; do
  run "$bench"
done
run x11/x11_startup_bench
run x11/x11_present_bench
run x11/x11_latency_bench
if [ "$missed" -eq 1 ]; then
  echo "Some targets were missed (see above)." >&2
  exit 2
fi
