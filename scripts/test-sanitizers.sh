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

configure() {  # build-dir sanitizers test-areas
  CXX=clang++ cmake -S . -B "$1" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRASK_SANITIZE="$2" -DBRASK_TESTS=ON -DBRASK_BENCH=OFF -DBRASK_TEST_AREAS="$3" >/dev/null
}

run_asan() {
  configure build-asan address,undefined "support;game;display;x11;keyboard;bitmap;audio;mo3;tools;e2e"
  cmake --build build-asan -j"$jobs"
  # Every child the tests start (the real brask, the screen child) inherits these.
  ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure --timeout 600
}

run_tsan() {
  configure build-tsan thread "support;x11;keyboard;audio;e2e"
  cmake --build build-tsan -j"$jobs"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure --timeout 900
}

for stage in "${stages[@]}"; do
  start=$(date +%s)
  "run_$stage"
  echo "sanitizers: $stage passed in $(( $(date +%s) - start )) s"
done
