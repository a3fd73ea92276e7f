#!/usr/bin/env bash
# The Debian package brask_VERSION_ARCH.deb, built by dpkg-buildpackage with debhelper (debian/)
# from a copy of the tree, so that nothing of the build lands in the tree or beside it.
# Usage: scripts/build-deb.sh [OUTDIR]      (default build-deb). Prints the .deb's path.
#   The .changes file beside it names the .deb and its debug symbols package, for lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(mkdir -p "${1:-build-deb}" && cd "${1:-build-deb}" && pwd)"

# The tools, then whatever debian/control asks for that is not here yet.
bash scripts/install-build-deps.sh

# The version is written once, in CMakeLists.txt; the package's (the changelog's top entry) and the
# newest release in the AppStream metadata must be the same: a new version needs its entry in both.
source scripts/release-lib.sh
cmake_version=$(project_version)
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$cmake_version" != "$deb_version" ]; then
  echo "debian/changelog says $deb_version, CMakeLists.txt $cmake_version: add a changelog entry" >&2
  exit 1
fi
metainfo_version=$(sed -nE 's/.*<release version="([^"]+)".*/\1/p' packaging/*.metainfo.xml | head -1)
if [ "$cmake_version" != "$metainfo_version" ]; then
  echo "packaging/*.metainfo.xml's newest release is $metainfo_version, CMakeLists.txt $cmake_version" >&2
  exit 1
fi

# The tree as git knows it (committed or not, less what it ignores), or all of it without git. The
# copy's path stays the same from build to build, so that ccache finds its earlier compilations.
src="$out/src"
rm -rf "$src" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' -cf - . | tar -xf - -C "$src"
fi

if command -v ccache > /dev/null; then
  # Named outright: debhelper gives the build a home of its own, and ccache's default folder with it.
  CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir)}"
  export BRASK_CCACHE=1 CCACHE_BASEDIR="$src" CCACHE_DIR
fi
DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
export DEB_BUILD_OPTIONS
(cd "$src" && nice -n 10 dpkg-buildpackage -b -us -uc > "$out/build.log" 2>&1) || {
  tail -40 "$out/build.log" >&2
  echo "dpkg-buildpackage failed: $out/build.log" >&2
  exit 1
}
ls "$out"/brask_"$deb_version"_*.deb
