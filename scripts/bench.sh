#!/usr/bin/env bash
# Builds Brask with its benchmarks and runs them one after another (a few minutes). Each prints its
# figures as ratios against its peer or limit measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DBRASK_TESTS=ON -DBRASK_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
for bench in display/display_bench bitmap/bitmap_bench audio/audio_bench x11/x11_latency_bench; do
  echo "== ${bench##*/}"
  "./build/bench/$bench"
done
