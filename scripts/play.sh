#!/usr/bin/env bash
# Installs what a player needs that is missing (no test tools), builds Brask and starts it on the
# sample castle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake -S . -B build -DBRASK_TESTS=OFF -DBRASK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target brask
exec ./build/castle/brask
