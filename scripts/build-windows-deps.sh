#!/usr/bin/env bash
# Builds the audio libraries of the Windows build (libogg, libvorbis, SDL2 with audio only, libopenmpt)
# for x86_64-w64-mingw32 from Debian's own source packages, as static libraries, into a cache
# directory outside the clone. Built once; later runs find the cache and return at once.
#
# Usage: scripts/build-windows-deps.sh        (as root, or through sudo, for the packages)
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
mkdir -p "$cache/src" "$cache/stamps" "$prefix"
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
static_only=(--host=$host --prefix="$prefix" --disable-shared --enable-static)

# Each library is built once per source version and recipe (the function that builds it), and
# again when a library it builds on was rebuilt. A stamp file records what was built.
build_library() {  # PACKAGE FUNCTION [PACKAGE IT BUILDS ON...]
  local package=$1 recipe_function=$2 version stamp
  shift 2
  version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2; exit }')
  stamp="$version $(declare -f "$recipe_function" | md5sum | cut -c1-12)"
  local dependency
  for dependency in "$@"; do stamp="$stamp $dependency:$(md5sum <"$cache/stamps/$dependency" | cut -c1-12)"; done
  if [ -f "$cache/stamps/$package" ] && [ "$(cat "$cache/stamps/$package")" = "$stamp" ]; then return; fi
  echo "Building $package $version for Windows"
  (
    cd "$cache/src"
    rm -rf "$package"-*/ "$package"_*
    apt-get source -qq "$package" 2>&1 | grep -v 'unsandboxed as root' || true
    cd "$package"-*/
    "$recipe_function" >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
  )
  echo "$stamp" >"$cache/stamps/$package"
}

build_ogg() { ./configure "${static_only[@]}" && make -j"$jobs" && make install; }

build_vorbis() {
  ./configure "${static_only[@]}" --with-ogg="$prefix" --disable-docs --disable-examples && make -j"$jobs" && make install
}

# SDL2: audio (and the events and threads it builds on) only. WASAPI and DirectSound for players;
# the disk and dummy drivers so that tests can run without a sound device. Linked statically, the
# dynamic API table is of no use, and it would name the video functions left out (SDL turns it off
# only by an edit of its header).
build_sdl2() {
  sed -i 's|^#ifdef SDL_DYNAMIC_API .*|#define SDL_DYNAMIC_API 0\n#if 0|' src/dynapi/SDL_dynapi.h
  cmake -S . -B build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$CC" \
    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF \
    -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_XINPUT=OFF -DSDL_RENDER_D3D=OFF \
    -DSDL_DIRECTX=ON -DSDL_WASAPI=ON -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON \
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

build_library libogg build_ogg
build_library libvorbis build_vorbis libogg
build_library libsdl2 build_sdl2
build_library libopenmpt build_openmpt libogg libvorbis
echo "$prefix"
