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
#               one version and the licences in every file; the Debian package and the Linux archive
#   release_all (only when named) the same for every artifact: the Windows zip and the site too,
#               two more Windows and browser builds each, some 10 minutes more than CI's time allows
#   readme      (only when named) the README's commands as written, as root and as a user: three
#               Linux builds and a package, some 10 minutes more than CI's time allows
#   fresh       (only when named) every stage's install steps in a fresh Debian 12 tree made by
#               debootstrap, then every command the stages run looked for there: about 0.8 GB
#               downloaded into a 5.2 GB tree, see scripts/test-fresh-tree.sh
# Usage: scripts/ci.sh [STAGE...]        (default: every stage above but release_all, readme and fresh,
#                                         in that order)
set -euo pipefail
cd "$(dirname "$0")/.."

stage_test() { bash scripts/test.sh; }
stage_sanitizers() { bash scripts/test-sanitizers.sh; }
stage_fuzz() { bash scripts/test-fuzz.sh; }
stage_bench() { bash scripts/bench.sh --short; }
stage_windows() { wait_for_libraries windows; bash scripts/test-windows.sh; }
stage_web() { wait_for_libraries web; bash scripts/test-web.sh; }
stage_package() { bash scripts/test-package.sh; }
stage_release() { bash scripts/test-release.sh deb linux; }
stage_release_all() { bash scripts/test-release.sh; }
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

# The Windows and browser libraries take a machine without caches longer to build than most stages
# take whole. Their packages are installed first; then they build in the background at the lowest
# priority, on the processor time the stages before theirs leave idle (tests waiting on Xvfb, sound
# played in real time, one sanitizer test at a time), and their stages wait for them. A build that
# fails here fails again, in the open, in its own stage, which builds whatever the cache lacks.
declare -A library_builds=()
library_logs=$(mktemp -d)
# A run that ends early takes its background builds (each a process group of its own) with it.
stop_library_builds() {
  local pid
  for pid in "${library_builds[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$library_logs"
}
trap stop_library_builds EXIT

start_library_build() {  # windows|web
  local script=scripts/build-$1-deps.sh
  # A session of its own is a scheduling group of its own where the kernel groups by session
  # (autogroup), and a group's niceness, not its processes', weighs against the stages' group:
  # without it, the libraries took half the processor from the stages.
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 ionice -c 3 bash "$0"' "$script" \
    >"$library_logs/$1.log" 2>&1 </dev/null &
  library_builds[$1]=$!
  echo "== ci: the $1 libraries build in the background ($script)"
}

wait_for_libraries() {  # windows|web
  local pid=${library_builds[$1]:-} start status=0
  [ -n "$pid" ] || return 0
  start=$(date +%s)
  wait "$pid" || status=$?
  unset "library_builds[$1]"
  echo "== ci: the $1 libraries were ready $(( $(date +%s) - start )) s after their stage began"
  grep -h '^Built \|processor time\|configure answers' "$library_logs/$1.log" || true
  if [ "$status" -ne 0 ]; then
    echo "== ci: the background build of the $1 libraries failed ($status); its stage builds them again" >&2
    tail -n 40 "$library_logs/$1.log" >&2
  fi
}

# Each library build's packages and apt's source list first, one after the other: two apt runs at
# once would fight over apt's lock.
for stage in "${stages[@]}"; do
  case $stage in
    windows|web)
      bash "scripts/build-$stage-deps.sh" --prepare
      start_library_build "$stage" ;;
  esac
done
for stage in "${stages[@]}"; do
  start=$(date +%s)
  echo "== ci: $stage"
  "stage_$stage"
  echo "== ci: $stage passed in $(( $(date +%s) - start )) s"
done
