#!/usr/bin/env bash
# Everything CI runs, one stage after another; the first that fails ends the run.
#   test        scripts/test.sh: the Linux build and every Linux test
#   sanitizers  ASan + UBSan over every test, TSan over the threaded ones
#   fuzz        each libFuzzer entry for a minute
#   bench       the game's X11 benchmarks, briefly
#   windows     the Windows build, its tests and the game end to end under Wine
#   web         the browser build, its unit tests under Node and the page in headless chromium
#   package     the Debian package: built, checked by lintian and the desktop and AppStream
#               validators, installed, and started from its menu entry
#   release     scripts/release.sh twice from the same commit in two folders: the same bytes, the
#               one version and the licences in every file
#   readme      (only when named) the README's commands as written, as root and as a user: three
#               Linux builds and a package, some 10 minutes more than CI's time allows
#   fresh       (only when named) every stage's install steps in a fresh Debian 12 tree made by
#               debootstrap, then every command the stages run looked for there: about 0.8 GB
#               downloaded into a 5.2 GB tree, see scripts/test-fresh-tree.sh
# Usage: scripts/ci.sh [STAGE...]        (default: every stage above but readme and fresh, in that order)
set -euo pipefail
cd "$(dirname "$0")/.."

stage_test() { bash scripts/test.sh; }
stage_sanitizers() { bash scripts/test-sanitizers.sh; }
stage_fuzz() { bash scripts/test-fuzz.sh; }
stage_bench() { bash scripts/bench.sh --short; }
stage_windows() { bash scripts/test-windows.sh; }
stage_web() { bash scripts/test-web.sh; }
stage_package() { bash scripts/test-package.sh; }
stage_release() { bash scripts/test-release.sh; }
stage_readme() { bash scripts/test-readme.sh; }
stage_fresh() { bash scripts/test-fresh-tree.sh; }
# A later stage: a stage_NAME function above and its name in this list.
stages=(test sanitizers fuzz bench windows web package release)

[ $# -gt 0 ] && stages=("$@")
for stage in "${stages[@]}"; do
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "ci.sh: no stage '$stage'" >&2
    exit 2
  fi
done
for stage in "${stages[@]}"; do
  start=$(date +%s)
  echo "== ci: $stage"
  "stage_$stage"
  echo "== ci: $stage passed in $(( $(date +%s) - start )) s"
done
