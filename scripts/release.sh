#!/usr/bin/env bash
# The release: every file handed to players, built from the commit checked out, in dist/:
#   brask_VERSION_amd64.deb              the Debian package (scripts/build-deb.sh)
#   brask-VERSION-linux-x86_64.tar.gz    the same programs and castle as one folder (release-linux.sh)
#   brask-VERSION-windows-x86_64.zip     brask.exe beside the castle (release-windows.sh)
#   brask-VERSION-web.zip                the site: the page, the program and the castle (build-web.sh)
#   SHA256SUMS                           over the four, for `sha256sum -c`
# Each carries the licences. Built twice from the same commit, in different folders and at different
# times, the files are the same bytes (scripts/test-release.sh holds that): the tree is the commit's
# own (git archive, so nothing uncommitted comes along), every time stamp is the commit's
# (SOURCE_DATE_EPOCH), the build folder is mapped out of the programs (-ffile-prefix-map), and the
# archives are packed in a fixed order with fixed owners (release-lib.sh).
# Usage: scripts/release.sh [--commit REV] [--out DIR] [--work DIR] [--parts "deb linux windows web"]
#   --commit the commit to build (default HEAD)
#   --out    where the files go (default dist/ in the tree; emptied first)
#   --work   where the commit is unpacked and built (default a temporary folder, removed after)
#   --parts  a subset, for trying things out; the Linux archive needs the package
# The Windows zip and the site need their libraries (~/.cache/brask/win64-deps, web-deps): built
# once by scripts/build-windows-deps.sh and build-web-deps.sh when missing, which takes long.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out="$top/dist"
work=
parts="deb linux windows web"
commit=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --commit) commit="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --parts) parts="$2"; shift 2 ;;
    *) echo "usage: scripts/release.sh [--commit REV] [--out DIR] [--work DIR] [--parts \"deb linux windows web\"]" >&2; exit 2 ;;
  esac
done
wants() { [[ " $parts " == *" $1 "* ]]; }
bash scripts/install-packages.sh git zip unzip

commit=$(git rev-parse --verify "$commit^{commit}")
if [ "$commit" = "$(git rev-parse HEAD)" ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are left out: building $commit as committed" >&2
fi
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work" "$out"
work=$(cd "$work" && pwd)
out=$(cd "$out" && pwd)

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export TZ=UTC LC_ALL=C.UTF-8
# Every object compiled afresh: a cache would hand the second build the first one's objects, and
# hide whatever a compilation leaks of its folder or time.
export CCACHE_DISABLE=1
umask 022
rm -rf "$work/src"
mkdir -p "$work/src"
git archive "$commit" | tar -xf - -C "$work/src"
cd "$work/src"
# The unpacked tree is no git work tree, even when the work folder lies inside one.
export GIT_CEILING_DIRECTORIES="$work"
source scripts/release-lib.sh
version=$(project_version)
rm -f "$out"/brask[-_]* "$out/SHA256SUMS"
# The compilers write the work folder's path nowhere the programs keep it.
prefix_map="-ffile-prefix-map=$work=."

if wants deb; then
  # dpkg-buildflags maps the package's own build folder out already.
  deb=$(bash scripts/build-deb.sh "$work/deb" | tail -n 1)
  cp "$deb" "$out/"
fi

if wants linux; then
  archive=$(bash scripts/release-linux.sh --deb "$out/brask_${version}_amd64.deb" "$work/linux" 2> /dev/null | tail -n 1)
  cp "$archive" "$out/"
fi

if wants windows; then
  bash scripts/install-windows-packages.sh zip unzip cmake make
  deps=$(bash scripts/build-windows-deps.sh | tail -n 1)
  CXXFLAGS="$prefix_map" CFLAGS="$prefix_map" cmake -S . -B "$work/windows" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBRASK_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DBRASK_TESTS=OFF -DBRASK_BENCH=OFF > /dev/null
  nice -n 10 cmake --build "$work/windows" -j"$(nproc)" --target brask brask-tool > /dev/null
  zip=$(bash scripts/release-windows.sh "$work/windows" | tail -n 1)
  cp "$zip" "$out/"
fi

if wants web; then
  CXXFLAGS="$prefix_map" CFLAGS="$prefix_map" BRASK_JOBS="$(nproc)" bash scripts/build-web.sh > "$work/web.log" 2>&1 ||
    { tail -n 30 "$work/web.log" >&2; echo "release.sh: the site's build failed" >&2; exit 1; }
  rm -rf "$work/web"
  mkdir -p "$work/web"
  cp -r build-web/site "$work/web/brask"
  pack_zip "$work/web" brask "$out/brask-$version-web.zip"
fi

(cd "$out" && sha256sum -- brask[-_]* > SHA256SUMS)
echo "== release $version of $commit in $out:" >&2
cat "$out/SHA256SUMS" >&2
echo "$out"
