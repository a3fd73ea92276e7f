#!/usr/bin/env bash
# Builds the audio libraries of the web build (libogg, libvorbis, SDL2 with audio only, libopenmpt)
# for WebAssembly with Debian's emscripten, from Debian's own source packages, as static libraries, into a cache
# directory outside the clone. Built once; later runs find the cache and return at once.
#
# No -pthread: threads need SharedArrayBuffer, which a browser gives only to pages served with
# cross-origin isolation headers, and the site must play from any plain static server.
#
# Usage: scripts/build-web-deps.sh [--prepare]        (as root, or through sudo, for the packages)
# Prints the cache's install prefix on its last line. BRASK_WEB_DEPS overrides the cache directory.
set -euo pipefail
cd "$(dirname "$0")/.."

cache="${BRASK_WEB_DEPS:-$HOME/.cache/brask/web-deps}"
prefix="$cache/prefix"
jobs="${BRASK_JOBS:-2}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

bash scripts/install-web-packages.sh
source scripts/web-env.sh

source scripts/deb-sources.sh

ensure_source_entries
# --prepare: the packages and the source list only, for a caller that builds in the background.
[ "${1:-}" = --prepare ] && exit 0
mkdir -p "$cache/src" "$cache/stamps" "$prefix"
export CFLAGS="-O2" CXXFLAGS="-O2"
# emconfigure replaces PKG_CONFIG_PATH with its own; this is the variable it reads instead.
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# No --host: the packages' config.sub predates wasm32-unknown-emscripten; emconfigure sets the tools.
static_only=(--prefix="$prefix" --disable-shared --enable-static)

# Messages, and the compiler that every stamp names (scripts/deb-sources.sh).
platform=WebAssembly
compiler_id=$(emcc --version | sed -n 1p | md5sum | cut -c1-12)

build_ogg() { emconfigure ./configure "${static_only[@]}" && emmake make -j"$jobs" && emmake make install; }

build_vorbis() {
  emconfigure ./configure "${static_only[@]}" --with-ogg="$prefix" --disable-docs --disable-examples \
    --disable-oggtest && emmake make -j"$jobs" && emmake make install
}

# SDL2: audio only, through its Web Audio driver, which calls back on the page's thread; without
# threads, as above. SDL's resampler turns sounds of other rates into the mixer's. Linked statically,
# the dynamic API table is of no use (SDL turns it off only by an edit of its header).
build_sdl2() {
  sed -i 's|^#ifdef SDL_DYNAMIC_API .*|#define SDL_DYNAMIC_API 0\n#if 0|' src/dynapi/SDL_dynapi.h
  emcmake cmake $(cmake_answers_option web-libsdl2) -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON \
  && record_cmake_answers web-libsdl2 build && cmake --build build -j"$jobs" && cmake --install build
}

# libopenmpt: the library alone. Ogg Vorbis for MO3 files whose samples are Vorbis-compressed;
# no zlib, no mpg123 (MP3-compressed MO3 samples stay silent), no player, no tests. It reports a
# broken file by throwing: emscripten compiles catching out unless told (-fexceptions).
build_openmpt() {
  CXXFLAGS="$CXXFLAGS -fexceptions" LDFLAGS="-fexceptions" emconfigure ./configure "${static_only[@]}" --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --with-ogg --with-vorbis --with-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 --without-sndfile \
    --without-flac && emmake make -j"$jobs" && emmake make install
}

build_sdl() { build_library libsdl2 build_sdl2; }
build_decoders() {
  build_library libogg build_ogg && build_library libvorbis build_vorbis libogg &&
    build_library libopenmpt build_openmpt libogg libvorbis
}
side_by_side build_sdl build_decoders
echo "$prefix"
