#!/usr/bin/env bash
# Builds the browser version: a folder that is the whole site (index.html, its script, brask.js,
# brask.wasm and brask.data with the sample castle), playable from any static file server.
#
# Usage: scripts/build-web.sh [--tests]        (as root, or through sudo, for the packages)
#   --tests  also builds the portable unit tests for WebAssembly (ctest --test-dir build-web runs
#            them under Node).
# Writes build-web/site/. BRASK_WEB_DEPS overrides the libraries' cache (scripts/build-web-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
if [ "${1:-}" = "--tests" ]; then tests=ON; fi

prefix=$(bash scripts/build-web-deps.sh | tail -n 1)
source scripts/web-env.sh
# pkg-config finds the cross-built libraries only; emcmake reads EM_PKG_CONFIG_PATH.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# pkg-config's libraries lie outside emscripten's sysroot, where its toolchain alone would look.
# The unit tests that need no window, device, thread or program of their own (the game's and the web
# layer's; the files tests check FIFOs, sparse files and the program's own path, which the browser
# has no counterpart of). They run under Node, whose emscripten default option
# (--experimental-wasm-threads) Node 20 refuses.
mkdir -p build-web
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DBRASK_TESTS=$tests -DBRASK_BENCH=OFF -DBRASK_TEST_AREAS="support;game;web" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=node -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH >build-web/configure.log 2>&1 || { tail -n 30 build-web/configure.log >&2; exit 1; }
targets=(--target brask brask-studio)
if [ $tests = ON ]; then targets=(); fi
cmake --build build-web -j"${BRASK_JOBS:-2}" "${targets[@]}"

site=build-web/site
rm -rf "$site"
mkdir -p "$site"
# Every file of the build but the page itself, its manifest, icons and service worker sits in a
# folder named by the build's hash, which the page names: a page from one build never asks for a
# file of another, even with both on the server or in a browser's cache.
files="$site.files"
rm -rf "$files"
mkdir -p "$files"
for script in src/game/web/site/*.js; do
  [ "$(basename "$script")" = sw.js ] || cp "$script" "$files"/
done
cp build-web/castle/brask.js build-web/castle/brask.wasm build-web/castle/brask.data "$files"/
# The studio (studio.html): its module, its script with the editor bundled from npm by its lock
# file, and the built-in sounds and tune a castle made there gets, the very files brask-tool new
# writes (the sample castle's).
cp build-web/tools/brask-studio.js build-web/tools/brask-studio.wasm "$files"/
(cd src/game/web/studio && npm ci --no-audit --no-fund --loglevel=error &&
  BRASK_STUDIO_OUT="$OLDPWD/$files/studio.js" npm run --silent bundle)
cp data/sfx/*.ogg data/sfx/*.mo3 "$files"/
# The sample castle's title picture, which the page shows while the program loads (index.html).
cp data/img/kestrand.bmp "$files"/title.bmp
# The installed app's icons, from the title picture as the desktop menu's are.
sh packaging/make-icons.sh data/img/kestrand.bmp "$files.icons" "192 512"
for size in 192 512; do cp "$files.icons/hicolor/${size}x${size}/apps/brask.png" "$site/icon-$size.png"; done
rm -rf "$files.icons"
cp src/game/web/site/manifest.webmanifest "$site"/
hash=$({ (cd "$files" && sha256sum -- *); sha256sum src/game/web/site/index.html src/game/web/site/sw.js \
  src/game/web/site/manifest.webmanifest src/game/web/studio/studio.html; } | sha256sum | cut -c1-12)
mv "$files" "$site/$hash"
names=$(cd "$site/$hash" && ls)
# The page names its files in quotes ("brask.js", 'title.bmp'): each becomes HASH/NAME.
rewrite=()
for name in $names; do rewrite+=(-e "s#\([\"']\)${name//./\\.}\1#\1$hash/$name\1#g"); done
# The page's footer names the version (the project's, from CMake) and links the licences.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-web/CMakeCache.txt)
sed -e "s/@BRASK_VERSION@/$version/" "${rewrite[@]}" src/game/web/site/index.html >"$site/index.html"
sed "${rewrite[@]}" src/game/web/studio/studio.html >"$site/studio.html"
cp LICENSE "$site"/LICENSE.txt
cp packaging/CC-BY-SA-4.0.txt src/display/FONT-LICENCE.md "$site"/
# The service worker keeps exactly this build's files (the page at "./" besides).
list="'studio.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'LICENSE.txt', 'CC-BY-SA-4.0.txt', 'FONT-LICENCE.md'"
for name in $names; do list="$list, '$hash/$name'"; done
sed "s#^const build = {hash: 'unbuilt', files: \[\]};.*#const build = {hash: '$hash', files: [$list]};#" \
  src/game/web/site/sw.js >"$site/sw.js"
grep -q "hash: '$hash'" "$site/sw.js" || { echo "build-web.sh: sw.js has no build line" >&2; exit 1; }
echo "$site"
