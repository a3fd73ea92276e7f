// The existence test for pictures: a regular file that can be opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game.h"

namespace brask {

// A directory or a FIFO named like a picture is no picture: stat first, and open without
// blocking so that a FIFO swapped in meanwhile cannot hang the start-up.
bool canOpenPicture(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace brask
