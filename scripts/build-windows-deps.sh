#!/usr/bin/env bash
# Builds the audio libraries of the Windows build (libogg, libvorbis, SDL2 for audio and game
# controllers, libopenmpt) for x86_64-w64-mingw32 from Debian's own source packages, as static
# libraries, into a cache directory outside the clone. Built once; later runs find the cache and
# return at once. SDL2 builds side by side with the others, which build on one another.
#
# Usage: scripts/build-windows-deps.sh [--prepare]        (as root, or through sudo, for the packages)
# Prints the cache's install prefix on its last line. BRASK_WIN_DEPS overrides the cache directory.
set -euo pipefail
cd "$(dirname "$0")/.."

cache="${BRASK_WIN_DEPS:-$HOME/.cache/brask/win64-deps}"
prefix="$cache/prefix"
host=x86_64-w64-mingw32
jobs="${BRASK_JOBS:-2}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# The -posix compilers: the default mingw-w64 ones have no std::thread. dpkg-dev unpacks sources.
bash scripts/install-windows-packages.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev \
  cmake make pkg-config googletest

source scripts/deb-sources.sh

ensure_source_entries
# --prepare: the packages and the source list only, for a caller that builds in the background.
[ "${1:-}" = --prepare ] && exit 0
mkdir -p "$cache/src" "$cache/stamps" "$prefix"
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
static_only=(--host=$host --prefix="$prefix" --disable-shared --enable-static)

# Messages, and the compiler that every stamp names (scripts/deb-sources.sh).
platform=Windows
compiler_id=$($CXX --version | sed -n 1p | md5sum | cut -c1-12)

build_ogg() { ./configure "${static_only[@]}" && make -j"$jobs" && make install; }

build_vorbis() {
  ./configure "${static_only[@]}" --with-ogg="$prefix" --disable-docs --disable-examples && make -j"$jobs" && make install
}

# SDL2: audio and game controllers (and the events and threads they build on). WASAPI and
# DirectSound for players; the disk and dummy drivers so that tests can run without a sound device.
# Controllers through XInput, DirectInput, raw input and HIDAPI. DirectInput needs the helper
# window of SDL's Windows video driver, so video is built (never started by the game) without
# renderers or GL. Linked statically, the dynamic API table is of no use, and it would name the
# functions left out (SDL turns it off only by an edit of its header).
build_sdl2() {
  sed -i 's|^#ifdef SDL_DYNAMIC_API .*|#define SDL_DYNAMIC_API 0\n#if 0|' src/dynapi/SDL_dynapi.h
  cmake -S . -B build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" \
    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF \
    -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_XINPUT=ON -DSDL_DIRECTX=ON -DSDL_VIDEO=ON \
    -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF \
    -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
    -DSDL_RENDER_D3D=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF \
    -DSDL_WASAPI=ON -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON \
  && cmake --build build -j"$jobs" && cmake --install build
}

# libopenmpt: the library alone. Ogg Vorbis for MO3 files whose samples are Vorbis-compressed;
# no zlib, no mpg123 (MP3-compressed MO3 samples stay silent), no player, no tests.
build_openmpt() {
  ./configure "${static_only[@]}" --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --with-ogg --with-vorbis --with-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 --without-sndfile \
    --without-flac && make -j"$jobs" && make install
}

build_sdl() { build_library libsdl2 build_sdl2; }
build_decoders() {
  build_library libogg build_ogg && build_library libvorbis build_vorbis libogg &&
    build_library libopenmpt build_openmpt libogg libvorbis
}
side_by_side build_sdl build_decoders
echo "$prefix"
