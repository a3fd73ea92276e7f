#!/usr/bin/env bash
# The contributor's command: installs what the tests need that is missing, builds Brask with its
# tests and benchmarks, and runs every Linux test (10 to 12 minutes on a fresh 2-core machine).
# Everything CI runs besides (sanitizers, fuzzing, benchmarks, Windows) is scripts/ci.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake -S . -B build -DBRASK_TESTS=ON -DBRASK_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)"
