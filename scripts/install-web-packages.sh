#!/usr/bin/env bash
# Installs the Debian packages the web stage needs (the compiler, the browser its tests drive, the
# tools that unpack and build the libraries' source packages). Does nothing when all are present.
# Usage: scripts/install-web-packages.sh [MORE PACKAGES...]        (as root, or through sudo)
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten: Debian's 3.1.6, with its system libraries prebuilt (nothing is fetched at build time).
# chromium, firefox-esr and webkit2gtk-driver (WebKitWebDriver and MiniBrowser, headed on an xvfb
# display): the end-to-end tests' browsers, one of each engine. nodejs (with npm in it on this
# machine's Node 20; Debian's own npm package conflicts with that build): the unit tests' runtime and
# the test drivers'.
bash scripts/install-windows-packages.sh emscripten chromium firefox-esr webkit2gtk-driver xvfb nodejs \
  dpkg-dev cmake make pkg-config googletest python3 zip "$@"
