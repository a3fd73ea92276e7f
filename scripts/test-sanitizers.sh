#!/usr/bin/env bash
# Builds Brask twice more with sanitizers and runs its tests under them:
#   build-asan: address + undefined-behaviour sanitizers (LeakSanitizer on), the whole test suite,
#               the end-to-end tests on the real brask included;
#   build-tsan: the thread sanitizer with optimisation, the tests in which threads meet: the key
#               queue, the X11 display thread, the audio callback and decode worker, and the real
#               game with all of them.
# Any sanitizer report fails the test it happens in, and this script exits non-zero.
# Usage: scripts/test-sanitizers.sh [asan|tsan]...    (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

root=$(pwd)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(asan tsan)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
jobs=$(nproc)

# Line tables are all a sanitizer's report needs; full debug information only slows the build.
configure() {  # build-dir sanitizers optimisation [cmake options...]
  local dir=$1 sanitizers=$2 optimisation=$3
  shift 3
  CXX=clang++ cmake -S . -B "$dir" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimisation -gline-tables-only -DNDEBUG" \
    -DBRASK_SANITIZE="$sanitizers" -DBRASK_TESTS=ON -DBRASK_BENCH=OFF "$@" >/dev/null
}

# Prints how long the step took and passes on its status.
timed() {  # what command...
  local what=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  echo "sanitizers: $what took $(( $(date +%s) - start )) s" >&2
  return $status
}

run_asan() {
  # Every test area, as the ordinary build has them.
  # The tests' own code at -O1 as well: unoptimised, it built in half the time, but the tests that
  # hold a fast form to its rule over every input ran ten times as long, the whole suite twice.
  configure build-asan address,undefined -O1 -UBRASK_TEST_AREAS
  timed "asan build" cmake --build build-asan -j"$jobs" >/dev/null
  # Every child the tests start (the real brask, the screen child) inherits these. A leak report
  # ends a process with status 23, which no test takes for the game's own statuses 0 and 1.
  ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0:exitcode=23" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    timed "asan tests" ctest --test-dir build-asan --output-on-failure --timeout 600
}

run_tsan() {
  configure build-tsan thread -O2 -DBRASK_TEST_AREAS="support;x11;keyboard;audio;e2e"
  timed "tsan build" cmake --build build-tsan -j"$jobs" >/dev/null
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
    timed "tsan tests" ctest --test-dir build-tsan --output-on-failure --timeout 900
}

for stage in "${stages[@]}"; do
  "run_$stage"
done
