#!/usr/bin/env bash
# The Windows stage: cross-builds brask.exe, brask-tool.exe and the tests for 64-bit Windows, runs
# the tests under Wine (headless, one wineserver kept running), plays the game end to end under
# Wine on Xvfb against the Linux build, and makes the release zip. The first run builds the audio
# libraries and Wine's prefix (minutes); both are cached outside the clone and reused after.
#
# Usage: scripts/test-windows.sh        (as root, or through sudo, for the packages)
# Needs the Linux build in build/ for the end-to-end comparison (scripts/test.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
stage_start=$(date +%s)

bash scripts/install-windows-packages.sh wine wine64 xvfb xdotool x11-utils imagemagick
build=build-windows
bash scripts/build-windows.sh
built=$(date +%s)

# The Linux programs the end-to-end run compares with.
bash scripts/install-deps.sh play
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target brask brask-tool >/dev/null
linux_built=$(date +%s)

# Wine: its own prefix in the cache, no debugging noise, no offer to install Mono or Gecko.
export WINEPREFIX="${BRASK_WINEPREFIX:-$HOME/.cache/brask/wine64-prefix}"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# An X server for Wine's windows: 1920 x 1200, where full screen scales the picture exactly 2 x
# between black bars, and a window with a client area of 1280 x 960 (2 x) fits with its frame.
exec {displayfd}<> <(:)
# -noreset: a server that resets whenever its last client leaves drops connections being set up.
Xvfb -displayfd "$displayfd" -screen 0 1920x1200x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <&"$displayfd"
export DISPLAY=":$display_number"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making Wine's prefix in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
fi
wineserver -w
# One server for every test: each program then starts in a fraction of a second.
wineserver -p >/dev/null 2>&1 &
# The first program of a new server starts Wine's services, which keep its standard streams as long
# as the server lives: a program with nothing to hold starts them, before any test.
wine cmd /c exit </dev/null >/dev/null 2>&1
wine_ready=$(date +%s)

ctest --test-dir "$build" --output-on-failure --timeout 300
tests_done=$(date +%s)

bash tests/windows/game_e2e_wine.sh "$build" build
e2e_done=$(date +%s)

echo "Windows stage: $(( e2e_done - stage_start )) s (libraries, build and release zip" \
  "$(( built - stage_start )) s, the Linux programs $(( linux_built - built )) s," \
  "Wine's start $(( wine_ready - linux_built )) s, tests $(( tests_done - wine_ready )) s," \
  "end to end $(( e2e_done - tests_done )) s)"
