#!/usr/bin/env bash
# Installs what is missing, builds Brask with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DBRASK_TESTS=ON -DBRASK_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure --timeout 600
bash scripts/test-sanitizers.sh
bash scripts/test-fuzz.sh
# A short pass of the X11 benchmarks: they must run; their figures are printed for the record.
bash scripts/bench.sh --short
# The Windows build under Wine: cross-built, its tests and the game end to end (after the Linux build).
bash scripts/test-windows.sh
