# Sourced by the scripts that build libraries from Debian's source packages (build-*-deps.sh).
# Needs sudo_cmd set (empty as root); build_library needs cache, platform and compiler_id set.

# apt-get source needs a deb-src entry. Where the machine has none, this adds one for the same
# archive and suites as its binary entries.
ensure_source_entries() {
  if apt-get source --print-uris libogg >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/brask-deb-src.sources
  echo "Adding $list for apt-get source" >&2
  "${sudo_cmd[@]}" tee "$list" >/dev/null <<'SOURCES'
# Source packages, for the cross-built audio libraries (scripts/build-*-deps.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo_cmd[@]}" apt-get update -qq
}

# Each library is built once per source version, recipe (the function that builds it) and compiler
# (compiler_id), and again when a library it builds on was rebuilt. A stamp file records what was
# built. Progress goes to standard error: the callers keep only the last line of standard output.
build_library() {  # PACKAGE FUNCTION [PACKAGE IT BUILDS ON...]
  local package=$1 recipe_function=$2 version stamp
  shift 2
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  stamp="$version $(declare -f "$recipe_function" | md5sum | cut -c1-12)${compiler_id:+ $compiler_id}"
  local dependency
  for dependency in "$@"; do stamp="$stamp $dependency:$(md5sum <"$cache/stamps/$dependency" | cut -c1-12)"; done
  if [ -f "$cache/stamps/$package" ] && [ "$(cat "$cache/stamps/$package")" = "$stamp" ]; then return; fi
  echo "Building $package $version for $platform" >&2
  # What a recording of the build's configure answers must have been made for (below).
  answers_key="$package $version $(declare -f "$recipe_function" | md5sum | cut -c1-12) $compiler_id"
  local started=$SECONDS
  # Every step checked outright: this runs in the background too, where set -e may not hold.
  (
    cd "$cache/src" || exit 1
    rm -rf "$package"-*/ "$package"_*
    apt-get source -qq "$package" 2>&1 | grep -v 'unsandboxed as root' >&2 || true
    cd "$package"-*/ || { echo "apt-get source $package failed" >&2; exit 1; }
    "$recipe_function" >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
    grep -h '^No recorded configure answers\|^To record' build.log >&2 || true
    # The processor time of the build, which a busy machine disturbs less than the wall-clock time
    # (times in a pipeline would run in a child of its own, which has waited for nothing).
    times >build.times
    sed -n 2p build.times | awk -v p="$package" '{ print p ": processor time " $1 " user, " $2 " system" }' >&2
  ) || { echo "Building $package for $platform failed" >&2; return 1; }
  echo "$stamp" >"$cache/stamps/$package"
  echo "Built $package for $platform in $((SECONDS - started)) s" >&2
}

# Runs each function in the background, side by side, and waits for all of them; fails when one
# failed. Configure scripts run their checks one at a time: two builds at once keep both cores busy.
# A function that runs several steps chains them with && (set -e does not reach into it when the
# caller tests the result).
side_by_side() {  # FUNCTION...
  local pids=() pid status=0 function
  for function in "$@"; do
    "$function" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

# A CMake configure asks the compiler a few hundred questions (does this header exist, does that
# function link), one compile and link at a time: with emcc, a second each, minutes in all. The same
# source, recipe and compiler always get the same answers, so they are recorded in scripts/answers/
# (the CMake cache entries of each check) and read instead of asked. A recording made for another
# source version, recipe or compiler is not used: then every question is asked again, and the new
# answers are left in the build folder to be recorded.
answers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/answers

# Prints the cmake option that reads the recorded answers of this build, when there are any.
cmake_answers_option() {  # NAME
  local file="$answers_dir/$1.cmake"
  if [ -f "$file" ] && [ "$(sed -n 1p "$file")" = "# answers for: $answers_key" ]; then
    echo "-C$file"
  else
    echo "No recorded configure answers for $answers_key: asking every question" >&2
  fi
}

# Writes the answers a configure found (every check's cache entry) to BUILD/answers.cmake, and says
# where to copy them when the recording in scripts/answers/ is missing or was made for another build.
record_cmake_answers() {  # NAME BUILD-FOLDER
  local file="$answers_dir/$1.cmake" recorded="$2/answers.cmake"
  {
    echo "# answers for: $answers_key"
    echo "# Recorded from a configure that asked every question (scripts/deb-sources.sh)."
    awk '/^\/\/(Have|Test) / { check = 1; next }
         check && /:INTERNAL=/ { split($0, entry, ":INTERNAL=")
                                 printf "set(%s \"%s\" CACHE INTERNAL \"\")\n", entry[1], entry[2] }
         { check = 0 }' "$2/CMakeCache.txt"
  } >"$recorded"
  if ! cmp -s <(sed -n 1p "$file" 2>/dev/null) <(sed -n 1p "$recorded"); then
    echo "To record this configure's answers: cp $PWD/$recorded $file" >&2
  fi
}
