#!/usr/bin/env bash
# Installs the Debian packages Brask needs that are missing. Does nothing when all are present.
# Usage: scripts/install-deps.sh [play|test]        (as root, or through sudo)
#   play: what a player needs to build and run the game: the compiler, CMake, make, pkg-config and
#         the development files of the libraries the game and brask-tool link.
#   test: that, and everything the tests, benchmarks, sanitizer builds and fuzzing use (the default).
set -euo pipefail

play_packages=(
  # build
  g++ cmake pkg-config make
  # window, keys and pointer
  libx11-dev libxext-dev libxrandr-dev libxrender-dev
  # audio: output, tracker modules, Ogg Vorbis
  libsdl2-dev libopenmpt-dev libvorbis-dev
)
test_packages=(
  # test and benchmark libraries; XTest and XFixes for the test's own X client
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev libxtst-dev libxfixes-dev
  # X servers, a window manager and X tools for the window and end-to-end tests
  xvfb xdotool x11-utils xserver-xorg-core xserver-xorg-video-dummy openbox
  # sanitizer builds and libFuzzer
  clang libclang-rt-14-dev
  # zip files and deflate streams written by the tests (Python's zlib and zipfile, zip); GLib's
  # launcher, to open a zip with the menu entry as a file manager does
  python3 zip python3-gi
)

case "${1:-test}" in
  play) packages=("${play_packages[@]}") ;;
  test) packages=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [play|test]" >&2; exit 2 ;;
esac

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
