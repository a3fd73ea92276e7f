#include "picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace brask::bitmap {

PictureFile::~PictureFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool PictureFile::open(const char* path) {
    // O_NONBLOCK lets a FIFO open at once (without it the open waits for a writer); the type
    // check then refuses it. Reads from a regular file never block either way.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(fd);
        return false;
    }
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::size_t PictureFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
    constexpr auto largestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    std::size_t got = 0;
    while (handle_ >= 0 && got < bytes && offset + got <= largestOffset) {
        const ssize_t n = ::pread(static_cast<int>(handle_), into + got, bytes - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace brask::bitmap
