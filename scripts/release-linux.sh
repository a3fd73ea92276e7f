#!/usr/bin/env bash
# The Linux release: brask-VERSION-linux-x86_64.tar.gz, one folder brask/ holding the game beside the
# sample castle (game.txt, img/, sfx/), brask-tool for castle authors, the README and the licences
# (LICENSE for the code, CC-BY-SA-4.0.txt for the castle and the font, the font's credit). The
# programs need Debian 12's (or newer) shared libraries, listed at the end.
# Usage: scripts/release-linux.sh [BUILD_DIR]
#          BUILD_DIR (default build-release) is configured and built here as Release when it has no
#          build; the layout is the project's install rule (cmake --install --strip). The archive
#          lands in BUILD_DIR/release/.
#        scripts/release-linux.sh --deb PACKAGE.deb OUTDIR
#          the programs and castle of the Debian package (its /usr/lib/brask), so that the archive
#          and the package hold the same programs (scripts/release.sh). The archive lands in OUTDIR.
# Prints the archive's path. Packed with sorted entries, fixed owners and the commit's time, so
# that the same programs give the same archive.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-lib.sh

if [ "${1:-}" = "--deb" ]; then
  deb="$2"
  release="$3"
  mkdir -p "$release"
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked"
  rm -rf "$release/brask"
  mv "$unpacked/usr/lib/brask" "$release/brask"
else
  build="${1:-build-release}"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    if command -v ccache > /dev/null; then
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
      export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    fi
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRASK_TESTS=OFF -DBRASK_BENCH=OFF "${launcher[@]}" > /dev/null
  fi
  nice -n 10 cmake --build "$build" -j"$(nproc)" --target brask brask-tool > /dev/null
  release="$build/release"
  stage="$release/stage"
  rm -rf "$release"
  cmake --install "$build" --prefix "$stage" --strip > /dev/null
  install_dir=$(sed -n 's/^BRASK_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  mv "$stage/$install_dir" "$release/brask"
  rm -rf "$stage"
fi

cp README.md LICENSE packaging/CC-BY-SA-4.0.txt src/display/FONT-LICENCE.md "$release/brask/"
archive="brask-$(project_version)-linux-x86_64.tar.gz"
pack_tar_gz "$release" brask "$release/$archive"
# The archive holds exactly the folder, and the game in it runs.
diff <(cd "$release" && find brask -type f | sort) <(tar -tzf "$release/$archive" | grep -v '/$' | sort)
"$release/brask/brask" --version > /dev/null
"$release/brask/brask-tool" check "$release/brask" > /dev/null
echo "shared libraries it needs (ELF NEEDED, plus SDL2 loaded when the sound starts):" >&2
objdump -p "$release/brask/brask" "$release/brask/brask-tool" | sed -n 's/^ *NEEDED *//p' | sort -u | tr '\n' ' ' >&2
echo "libSDL2-2.0.so.0" >&2
echo "$release/$archive"
