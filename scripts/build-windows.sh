#!/usr/bin/env bash
# Builds Brask for 64-bit Windows on Debian: installs the cross compiler, builds the audio libraries
# once into a cache (scripts/build-windows-deps.sh), cross-builds brask.exe, brask-tool.exe and the
# tests into build-windows/, and makes the release folder and zip (scripts/release-windows.sh).
# Usage: scripts/build-windows.sh        (as root, or through sudo, for the packages)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows

bash scripts/install-windows-packages.sh zip unzip cmake make
prefix=$(bash scripts/build-windows-deps.sh | tail -n 1)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths inside the clone are hashed relative to it, so a fresh clone elsewhere finds the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBRASK_WINDOWS_DEPS="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DBRASK_BENCH=OFF -DBRASK_TEST_AREAS="support;game;display;keyboard;windows" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
bash scripts/release-windows.sh "$build"
