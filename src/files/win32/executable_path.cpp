// Where the running program lies: its module's file name. Kept alone in its file, as on POSIX, so
// that a test program can give the game a directory of its own by defining executablePath itself.
#include "files/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace brask::files {

// The module's file name in the system's ANSI code page. It is cut to the buffer without saying
// so except by filling it: grow it until the name fits, so that no length is cut.
std::string executablePath() {
    for (DWORD room = MAX_PATH; room <= 32768 * 2; room *= 2) {
        std::vector<char> path(room);
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), room);
        if (length == 0) return {};
        if (length < room) return std::string(path.data(), length);
    }
    return {};
}

}  // namespace brask::files
