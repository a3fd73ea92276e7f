// Where the running executable lies, from the process's exe link (symbolic links resolved).
// Kept alone in its file: the game's tests link their own definition to point the game at a
// directory they made.
#include <unistd.h>

#include "game.h"

namespace brask {

std::string executablePath() {
    char path[1024];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace brask
