#!/usr/bin/env bash
# Builds one libFuzzer entry (clang, address and undefined-behaviour sanitizers) and runs it.
# Usage: scripts/fuzz.sh TARGET SECONDS [extra libFuzzer options...]
#        scripts/fuzz.sh build        (every entry built, nothing run)
#   TARGET: game_data | bitmap | key_x11 | key_win32 | audio_module | audio_ogg | castle_zip | inflate | cut_short |
#           castle_link
#           (scripts/fuzz.sh list)
# Seeds come from the repository; what the run finds is kept in build-fuzz/corpus/TARGET, and a
# crashing input in build-fuzz/findings/. Exits non-zero when the entry finds a fault, and with 3
# when it cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."

# target | executable in build-fuzz | largest input | dictionary | seed folders
targets=(
  "game_data|tests/fuzz/fuzz_game_data|512|tests/fuzz/game_data.dict|tests/fuzz/corpus/game_data"
  "bitmap|tests/fuzz/fuzz_bitmap|2048||tests/data/bmp/g tests/data/bmp/b tests/data/bmp/q"
  "key_x11|tests/fuzz/fuzz_key_x11|64||tests/fuzz/corpus/key_x11"
  "key_win32|tests/fuzz/fuzz_key_win32|64||tests/fuzz/corpus/key_win32"
  "audio_module|tests/fuzz/fuzz_audio_module|16384||tests/fuzz/corpus/audio_module"
  "audio_ogg|tests/fuzz/fuzz_audio_ogg|16384||tests/fuzz/corpus/audio_ogg"
  "castle_zip|tests/fuzz/fuzz_castle_zip|65536||tests/fuzz/corpus/castle_zip"
  "inflate|tests/fuzz/fuzz_inflate|8192||tests/fuzz/corpus/inflate"
  "cut_short|tests/fuzz/fuzz_cut_short|16384||tests/fuzz/corpus/cut_short"
  "castle_link|tests/fuzz/fuzz_castle_link|8192||tests/fuzz/corpus/castle_link"
)

if [ "${1:-}" = list ]; then
  for t in "${targets[@]}"; do echo "${t%%|*}"; done
  exit 0
fi
if [ "${1:-}" = build ]; then
  set -- "${targets[0]%%|*}" 0
  build_only=1
fi
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   (scripts/fuzz.sh list)" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2

entry=
for t in "${targets[@]}"; do
  [ "${t%%|*}" = "$target" ] && entry=$t
done
if [ -z "$entry" ]; then
  echo "fuzz.sh: no target '$target'; one of: $(bash "$0" list | tr '\n' ' ')" >&2
  exit 2
fi
IFS='|' read -r _ executable maxLen dictionary seeds <<<"$entry"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Status 3 when the entry cannot be built, so that a caller does not take it for a finding.
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CXX=clang++ cmake -S . -B build-fuzz "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRASK_FUZZ=ON -DBRASK_SANITIZE=address,undefined -DBRASK_TESTS=OFF -DBRASK_BENCH=OFF >/dev/null ||
    { echo "fuzz.sh: configuring build-fuzz failed" >&2; exit 3; }
fi
# One build at a time in build-fuzz: runs side by side (test-fuzz.sh) build every entry first.
build_targets=("$(basename "$executable")")
if [ -n "${build_only:-}" ]; then
  build_targets=()
  for t in "${targets[@]}"; do IFS='|' read -r _ e _ <<<"$t"; build_targets+=("$(basename "$e")"); done
fi
if [ -z "${BRASK_FUZZ_BUILT:-}" ]; then
  cmake --build build-fuzz -j"$(nproc)" --target "${build_targets[@]}" >/dev/null ||
    { echo "fuzz.sh: building $target failed" >&2; exit 3; }
fi
[ -z "${build_only:-}" ] || exit 0

work=build-fuzz/corpus/$target
mkdir -p "$work" build-fuzz/findings
options=(-max_total_time="$seconds" -max_len="$maxLen" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
         -artifact_prefix="build-fuzz/findings/$target-")
[ -n "$dictionary" ] && options+=(-dict="$dictionary")
# The first folder receives what the run finds; the repository's seeds are only read.
# shellcheck disable=SC2086
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
  "build-fuzz/$executable" "${options[@]}" "$@" "$work" $seeds
