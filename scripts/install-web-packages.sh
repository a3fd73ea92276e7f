#!/usr/bin/env bash
# Installs the Debian packages the web stage needs (the compiler, the browser its tests drive, Node
# and npm for the unit tests and the test driver, the tools that unpack and build the libraries'
# source packages). Does nothing when all are present.
# Usage: scripts/install-web-packages.sh [MORE PACKAGES...]        (as root, or through sudo)
set -euo pipefail
cd "$(dirname "$0")/.."

# emscripten: Debian's 3.1.6, with its system libraries prebuilt (nothing is fetched at build time).
# chromium, firefox-esr and webkit2gtk-driver (WebKitWebDriver and MiniBrowser, headed on an xvfb
# display): the end-to-end tests' browsers, one of each engine. nodejs: the unit tests' runtime and
# the test drivers'. imagemagick: the installed page's icons.
packages=(emscripten chromium firefox-esr webkit2gtk-driver xvfb nodejs dpkg-dev cmake make pkg-config
  googletest python3 zip imagemagick "$@")
# npm: Debian's nodejs (18) comes without it, in a package of its own. A Node built elsewhere that
# carries its own npm conflicts with Debian's npm package: that one is installed only where no npm is.
if ! command -v npm >/dev/null; then packages+=(npm); fi
bash scripts/install-packages.sh "${packages[@]}"
