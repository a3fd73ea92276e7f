#!/usr/bin/env bash
# The Windows release: brask.exe beside the sample castle (game.txt, img/, sfx/) in one folder, with
# brask-tool.exe for castle authors, the README and the licences (LICENSE for the code,
# CC-BY-SA-4.0.txt for the castle and the font, the font's credit: its terms ask for it wherever the
# font goes, and it is inside both programs), and that folder as brask-VERSION-windows-x86_64.zip,
# ready to hand to a player. Packed with sorted entries and the commit's time, so that the same
# programs give the same zip.
# Usage: scripts/release-windows.sh [WINDOWS_BUILD_DIR]     (default build-windows; made by
#        scripts/test-windows.sh or the README's Windows command). Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-lib.sh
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
cp README.md LICENSE packaging/CC-BY-SA-4.0.txt src/display/FONT-LICENCE.md "$folder/"
zip="brask-$(project_version)-windows-x86_64.zip"
pack_zip "$release" brask "$release/$zip"
# The zip holds exactly the folder: nothing a player needs is left out, nothing else comes along.
diff <(cd "$release" && find brask -type f | sort) <(unzip -Z1 "$release/$zip" | sort)
echo "$release/$zip"
