#!/usr/bin/env bash
# The release, checkable: scripts/release.sh run twice from the commit checked out, the second time
# later and in a folder of another name and depth, must give the same bytes in every file; where two
# differ, diffoscope says where. Then scripts/release-check.sh holds the version and the licences in
# every file, and the first run's files are left in dist/.
# Usage: scripts/test-release.sh [PART...]     (parts: deb linux windows web; default all)
set -euo pipefail
cd "$(dirname "$0")/.."
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(deb linux windows web)
bash scripts/install-packages.sh diffoscope zip unzip python3 git

# Both runs build this commit, whatever is checked out meanwhile.
commit=$(git rev-parse HEAD)
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
for run in first second; do
  # Another name and depth each time: a path that leaks into a file changes its bytes and its size.
  work="$base/$run"
  [ $run = first ] || work="$base/$run/built/somewhere/else"
  start=$(date +%s)
  echo "== release, $run build in $work"
  bash scripts/release.sh --commit "$commit" --work "$work" --out "$base/dist-$run" --parts "${parts[*]}" > /dev/null
  echo "== $run build: $(( $(date +%s) - start )) s"
done

if ! cmp -s "$base/dist-first/SHA256SUMS" "$base/dist-second/SHA256SUMS"; then
  diff "$base/dist-first/SHA256SUMS" "$base/dist-second/SHA256SUMS" >&2 || true
  for file in "$base"/dist-first/brask[-_]*; do
    name=$(basename "$file")
    if ! cmp -s "$file" "$base/dist-second/$name"; then
      echo "== diffoscope $name" >&2
      diffoscope --no-progress --text - "$file" "$base/dist-second/$name" 2>&1 | head -n 150 >&2 || true
    fi
  done
  echo "test-release: two builds of the same commit differ" >&2
  exit 1
fi
echo "== the two builds are the same bytes"
bash scripts/release-check.sh "$base/dist-first" "${parts[@]}"
rm -rf dist
cp -r "$base/dist-first" dist
echo "== dist/:"
cat dist/SHA256SUMS
