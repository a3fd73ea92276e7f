# Cross-compiling Brask for 64-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DBRASK_WINDOWS_DEPS=<prefix printed by scripts/build-windows-deps.sh>
# The -posix compilers: the default (win32 threads) ones have no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRASK_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRASK_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRASK_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${BRASK_MINGW_HOST}-windres)

# The audio libraries built by scripts/build-windows-deps.sh live under BRASK_WINDOWS_DEPS; nothing
# of the build machine's own libraries or pkg-config files may leak in.
set(BRASK_WINDOWS_DEPS "$ENV{HOME}/.cache/brask/win64-deps/prefix" CACHE PATH "Prefix of the Windows audio libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRASK_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${BRASK_MINGW_HOST} ${BRASK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${BRASK_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests run the .exe files under Wine (wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# windres preprocesses the version resource (cmake/version_resource.rc.in) with the cross C
# compiler, which Debian installs under its -posix name only when the win32 one is absent.
set(CMAKE_RC_FLAGS_INIT "--preprocessor=${BRASK_MINGW_HOST}-gcc-posix --preprocessor-arg=-E --preprocessor-arg=-xc-header --preprocessor-arg=-DRC_INVOKED")
# No link time in the programs' headers: the same sources give the same .exe (scripts/release.sh).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
