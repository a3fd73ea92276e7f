#!/usr/bin/env bash
# Installs the Debian packages the web stage needs (the compiler, the browser its tests drive, the
# tools that unpack and build the libraries' source packages). Does nothing when all are present.
# Usage: scripts/install-web-packages.sh [MORE PACKAGES...]        (as root, or through sudo)
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten: Debian's 3.1.6, with its system libraries prebuilt (nothing is fetched at build time).
# chromium: the end-to-end tests' browser. imagemagick: the installed page's icons. nodejs (with npm
# in it on this machine's Node 20; Debian's
# own npm package conflicts with that build): the unit tests' runtime and the test driver's.
bash scripts/install-windows-packages.sh emscripten chromium nodejs dpkg-dev cmake make \
  pkg-config googletest python3 zip imagemagick "$@"
