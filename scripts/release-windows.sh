#!/usr/bin/env bash
# The Windows release: brask.exe beside the sample castle (game.txt, img/, sfx/) in one folder, with
# brask-tool.exe for castle authors, the README and the font's licence (its CC BY-SA terms ask for
# the credit wherever the font goes, and it is inside both programs), and that folder as a zip file,
# ready to hand to a player.
# Usage: scripts/release-windows.sh [WINDOWS_BUILD_DIR]     (default build-windows; made by
#        scripts/test-windows.sh or the README's Windows command). Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
exe="$build/castle/brask.exe"
tool="$build/tools/brask-tool.exe"
for built in "$exe" "$tool"; do
  [ -f "$built" ] || { echo "no $built: build for Windows first" >&2; exit 1; }
done

release="$build/release"
folder="$release/brask"
rm -rf "$release"
mkdir -p "$folder"
cp "$exe" "$tool" "$folder/"
cp -r data/game.txt data/img data/sfx "$folder/"
cp README.md src/display/FONT-LICENCE.md "$folder/"
(cd "$release" && zip -q -r -X brask-windows.zip brask)
# The zip holds exactly the folder: nothing a player needs is left out, nothing else comes along.
diff <(cd "$release" && find brask -type f | sort) <(unzip -Z1 "$release/brask-windows.zip" | grep -v '/$' | sort)
echo "$release/brask-windows.zip"
