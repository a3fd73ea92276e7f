#!/usr/bin/env bash
# scripts/test-fresh-tree.sh --list: the install lines it finds for each stage by following
# scripts/ci.sh through the scripts the stage starts, and its refusal of a stage it has no command
# list for (a new stage must say what it runs).
set -euo pipefail
cd "$(dirname "$0")/../.."
failures=0
# stage | an install line the stage's scripts run, somewhere down the chain (release: a function of
# several lines in ci.sh)
cases=(
  "test|bash scripts/install-deps.sh test"
  "sanitizers|bash scripts/install-deps.sh"
  "windows|bash scripts/install-windows-packages.sh g++-mingw-w64-x86-64-posix"
  "windows|bash scripts/install-deps.sh play"
  "web|bash scripts/install-web-packages.sh"
  "web|bash scripts/install-deps.sh test"
  "package|bash scripts/install-build-deps.sh"
  "release|bash scripts/install-packages.sh diffoscope"
  "release|bash scripts/install-web-packages.sh"
)
for entry in "${cases[@]}"; do
  stage=${entry%%|*} line=${entry#*|}
  listed=$(bash scripts/test-fresh-tree.sh --list "$stage")
  if ! grep -qF "install: $line" <<<"$listed"; then
    echo "FAIL: $stage: '$line' not among its install lines:" >&2
    echo "$listed" >&2
    failures=$((failures + 1))
  fi
done
# Every default stage has its commands listed.
bash scripts/test-fresh-tree.sh --list >/dev/null || { echo "FAIL: a default stage has no command list" >&2; failures=$((failures + 1)); }
status=0
bash scripts/test-fresh-tree.sh --list no-such-stage >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAIL: an unknown stage gave status $status, not 2" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "fresh tree --list: all cases pass"
exit $((failures > 0))
