#!/usr/bin/env bash
# scripts/deb-sources.sh's build_library and side_by_side with stand-ins for apt: what is stamped
# as built, what is built again, and what a failure leaves behind, also in the background.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sudo_cmd=()
# shellcheck source=../../scripts/deb-sources.sh
source "$here/../../scripts/deb-sources.sh"
cache=$work/cache platform=Test compiler_id=compiler-1
mkdir -p "$cache/src" "$cache/stamps"
declare -A versions=([liba]=1.0 [libb]=2.0)
apt-cache() { printf 'Package: %s\nVersion: %s\n' "$2" "${versions[$2]}"; }
apt-get() { mkdir -p "$cache/src/$3-${versions[$3]}"; }
builds=$work/builds
recipe_a() { echo liba >>"$builds"; }
recipe_b() { echo libb >>"$builds"; }
failing_recipe() { echo "configure: error: no compiler"; return 1; }

failures=0
check() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected '$2', got '$3'" >&2; failures=$((failures + 1)); fi
}
built() { if [ -f "$builds" ]; then tr '\n' ' ' <"$builds" | sed 's/ $//'; fi; rm -f "$builds"; }
a_then_b() { build_library liba recipe_a && build_library libb recipe_b liba; }

a_then_b 2>/dev/null
check "first run builds both" "liba libb" "$(built)"
a_then_b 2>/dev/null
check "a second run finds both stamped" "" "$(built)"
versions[liba]=1.1
a_then_b 2>/dev/null
check "a new source version rebuilds it and what builds on it" "liba libb" "$(built)"
recipe_b() { echo libb >>"$builds"; echo changed >/dev/null; }
a_then_b 2>/dev/null
check "a changed recipe rebuilds that library alone" "libb" "$(built)"
compiler_id=compiler-2
a_then_b 2>/dev/null
check "a new compiler rebuilds everything" "liba libb" "$(built)"

# A failure: reported, never stamped, and what builds on it is not built; the library beside it is.
versions[libb]=2.1
recipe_a() { failing_recipe; }
b_beside() { build_library libb recipe_b; }
a_chain() { build_library liba recipe_a && build_library libc recipe_b liba; }
versions[libc]=3.0
status=0
if side_by_side b_beside a_chain 2>"$work/err"; then status=0; else status=1; fi
check "side_by_side reports the failure, tested by if" 1 "$status"
check "the library beside the failure is built" "libb" "$(built)"
check "the failed library keeps its old stamp" "1.1" "$(cut -d' ' -f1 "$cache/stamps/liba")"
check "nothing is stamped for what builds on it" "no stamp" "$([ -f "$cache/stamps/libc" ] && echo stamp || echo "no stamp")"
check "the build log's end is shown" 1 "$(grep -c 'configure: error: no compiler' "$work/err")"
status=0
(side_by_side b_beside a_chain 2>/dev/null) || status=$?
check "side_by_side fails a plain call too" 1 "$status"

[ "$failures" -eq 0 ] && echo "build_library: all cases pass"
exit $((failures > 0))
