// Where the running program lies: the process's exe link, which the kernel keeps with symbolic links
// resolved. Kept alone in its file, so that a test program can give the game a directory of its own
// by defining executablePath itself.
#include <unistd.h>

#include <vector>

#include "files/files.h"

namespace brask::files {

// readlink does not say whether it cut the path, only that it filled the buffer: grow it until the
// path fits, so that no length is cut (a cut path would find nothing beside the program).
std::string executablePath() {
    for (std::size_t room = 1024; room <= (1u << 20); room *= 4) {
        std::vector<char> path(room);
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) return {};
        if (static_cast<std::size_t>(length) < path.size()) return std::string(path.data(), static_cast<std::size_t>(length));
    }
    return {};
}

}  // namespace brask::files
