#!/usr/bin/env bash
# The Linux release: brask-linux-x86_64.tar.gz, one folder brask/ holding the game beside the sample
# castle (game.txt, img/, sfx/), brask-tool for castle authors, the README and the font's licence.
# The layout is the project's install rule (cmake --install), as in the Debian package; the
# programs are stripped. They need Debian 12's (or newer) shared libraries, listed by
# scripts/release-linux.sh itself at the end.
# Usage: scripts/release-linux.sh [BUILD_DIR]     (default build-release, configured and built here
#        as Release when it has no build). Prints the archive's path.
set -euo pipefail
cd "$(dirname "$0")/.."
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
cp README.md src/display/FONT-LICENCE.md "$release/brask/"
archive=brask-linux-x86_64.tar.gz
# Owner, group and times fixed, so that the same tree gives the same archive.
(cd "$release" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime='@0' -cf - brask | gzip -n -9 > "$archive")
# The archive holds exactly the folder, and the game in it runs.
diff <(cd "$release" && find brask -type f | sort) <(tar -tzf "$release/$archive" | grep -v '/$' | sort)
"$release/brask/brask" --version > /dev/null
"$release/brask/brask-tool" check "$release/brask" > /dev/null
echo "shared libraries it needs (ELF NEEDED, plus SDL2 loaded when the sound starts):" >&2
objdump -p "$release/brask/brask" "$release/brask/brask-tool" | sed -n 's/^ *NEEDED *//p' | sort -u | tr '\n' ' ' >&2
echo "libSDL2-2.0.so.0" >&2
echo "$release/$archive"
