#!/usr/bin/env bash
# Checks the files scripts/release.sh wrote: each is named with the project's version (CMake's
# project()), SHA256SUMS holds for them, each says that same version where it says one, and each
# carries the licence texts. Run from the tree the release was built from.
#   the package       control Version, the changelog's top entry, the AppStream release,
#                     brask --version; copyright with the MIT and CC BY-SA 4.0 texts
#   the Linux archive brask --version; LICENSE, CC-BY-SA-4.0.txt, FONT-LICENCE.md
#   the Windows zip   both programs' version resources (numbers and strings); the licences
#   the site          the page's footer; the licences
# Usage: scripts/release-check.sh DIST [PART...]     (parts: deb linux windows web; default all)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-lib.sh
dist=$(cd "$1" && pwd)
shift
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(deb linux windows web)
version=$(project_version)
[ -n "$version" ] || { echo "release-check: no version in CMakeLists.txt's project()" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "release-check: $*" >&2; failures=$((failures + 1)); }
same() {  # WHAT FOUND: FOUND must be the version
  if [ "$2" = "$version" ]; then echo "  $1: $2"; else fail "$1 says '$2', CMakeLists.txt $version"; fi
}
licences() {  # FOLDER: the licence texts as the tree has them
  for f in LICENSE packaging/CC-BY-SA-4.0.txt src/display/FONT-LICENCE.md; do
    local name
    name=$(basename "$f")
    [ "$name" != LICENSE ] || [ -f "$1/LICENSE" ] || name=LICENSE.txt
    cmp -s "$f" "$1/$name" || fail "$1: $name missing or not the tree's $f"
  done
}

declare -A names=([deb]="brask_${version}_amd64.deb" [linux]="brask-$version-linux-x86_64.tar.gz"
  [windows]="brask-$version-windows-x86_64.zip" [web]="brask-$version-web.zip")
expected=()
for part in "${parts[@]}"; do
  [ -n "${names[$part]:-}" ] || { echo "release-check: no part '$part'" >&2; exit 2; }
  expected+=("${names[$part]}")
  [ -f "$dist/${names[$part]}" ] || fail "no ${names[$part]} in $dist"
done
echo "== SHA256SUMS"
diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(awk '{print $2}' "$dist/SHA256SUMS" | LC_ALL=C sort) ||
  fail "SHA256SUMS lists other files than the release's"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"

for part in "${parts[@]}"; do
  file="$dist/${names[$part]}"
  [ -f "$file" ] || continue
  echo "== ${names[$part]}"
  root="$work/$part"
  mkdir -p "$root"
  case $part in
    deb)
      dpkg-deb -x "$file" "$root"
      same "control Version" "$(dpkg-deb -f "$file" Version)"
      # A native package's changelog is changelog.gz, another's changelog.Debian.gz.
      zcat "$root"/usr/share/doc/brask/changelog*.gz > "$work/changelog"
      same "changelog's top entry" "$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
      metainfo=$(echo "$root"/usr/share/metainfo/*.metainfo.xml)
      same "AppStream's newest release" "$(sed -nE 's/.*<release version="([^"]+)".*/\1/p' "$metainfo" | head -n 1)"
      grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "AppStream: the project's licence is not MIT"
      grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "AppStream: the metadata's licence is not CC0-1.0"
      same "brask --version" "$("$root/usr/lib/brask/brask" --version | sed 's/^brask //')"
      copyright="$root/usr/share/doc/brask/copyright"
      for needed in "License: MIT" "License: CC-BY-SA-4.0" "Files: data/\*" "Permission is hereby granted" \
          "Attribution-ShareAlike 4.0 International Public"; do
        grep -q "$needed" "$copyright" || fail "copyright: no '$needed'"
      done
      ;;
    linux)
      tar -xzf "$file" -C "$root"
      same "brask --version" "$("$root/brask/brask" --version | sed 's/^brask //')"
      licences "$root/brask"
      ;;
    windows)
      unzip -q "$file" -d "$root"
      for exe in brask.exe brask-tool.exe; do
        same "$exe's version resource" "$(python3 scripts/release-pe-version.py "$root/brask/$exe")"
      done
      licences "$root/brask"
      ;;
    web)
      unzip -q "$file" -d "$root"
      same "the page's footer" "$(sed -nE 's|.*<span id="version">([^<]*)</span>.*|\1|p' "$root/brask/index.html")"
      licences "$root/brask"
      ;;
  esac
done
if [ $failures -gt 0 ]; then
  echo "release-check: $failures failed" >&2
  exit 1
fi
echo "== release $version checked: ${expected[*]}"
