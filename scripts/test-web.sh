#!/usr/bin/env bash
# The web stage: the browser build and its tests. Libraries from the cache (built on the first run,
# scripts/build-web-deps.sh), the site and the portable unit tests built for WebAssembly, the unit
# tests run under Node by CTest, then the end-to-end tests in the three browser engines (Debian's
# chromium, firefox-esr and WebKitGTK; BRASK_WEB_ENGINES=chromium,... for fewer) against the site on
# a plain static server, compared with the Linux build's frames.
#
# Usage: scripts/test-web.sh        (as root, or through sudo, for the packages)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-web.sh --tests
source scripts/web-env.sh
ctest --test-dir build-web --output-on-failure -j"${BRASK_JOBS:-2}"

# The Linux build's reference frames come from its headless display; the studio's tests compare it
# with the desktop's brask-tool.
bash scripts/install-deps.sh test
cmake -S . -B build -DBRASK_TESTS=ON >/dev/null
cmake --build build -j"${BRASK_JOBS:-2}" --target web_reference_frames brask-tool

# The test drivers from npm, by their lock file (puppeteer-core for chromium and firefox-esr,
# selenium-webdriver for WebKitWebDriver); they use Debian's browsers, never a download of their own.
# WebKit's MiniBrowser runs headed on an Xvfb display the tests start themselves.
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
# Each test file runs its tests in every engine named (all three unless BRASK_WEB_ENGINES says);
# a file for one engine only runs once.
BRASK_WEB_SITE="$PWD/build-web/site" BRASK_WEB_REFERENCE="$PWD/build/tests/web/web_reference_frames" \
  BRASK_TOOL="$PWD/build/tools/brask-tool" BRASK_CASTLE="$PWD/data" node --test --test-concurrency=1 tests/web/

# The page's figures (start-up, key to screen, sizes, audio) in each engine, printed beside the
# floors of the same run and beside chromium's; nothing here fails on a figure.
node bench/web/web_bench.mjs build-web/site data
# The studio's keystrokes, the castle link's opening and the studio's sizes, in chromium.
node bench/web/studio_bench.mjs build-web/site data
