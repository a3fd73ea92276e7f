// Opening and reading files with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "files/files.h"

namespace brask::files {

void ReadOnlyFile::closeOnDisk() {
    if (handle_ != closedHandle) ::close(static_cast<int>(handle_));
    handle_ = closedHandle;
}

bool ReadOnlyFile::openOnDisk(const std::string& path) {
    // O_NONBLOCK lets a FIFO open at once (without it the open waits for a writer); the type check
    // on the opened descriptor then refuses it. Reads from a regular file never block either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

OpenProblem detail::whyCannotOpenOnDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return {error == ENOENT, std::strerror(error)};
    }
    struct stat status {};
    OpenProblem problem;
    if (::fstat(fd, &status) != 0) {
        problem.reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        problem.reason = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        problem.reason = "not a regular file";
    }
    ::close(fd);
    return problem;
}

std::size_t ReadOnlyFile::readOnDisk(std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
    constexpr auto largestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // One pread moves at most about 2 GB on Linux; larger requests are simply continued.
    std::size_t got = 0;
    while (handle_ != closedHandle && got < bytes && offset <= largestOffset - got) {
        const ssize_t n = ::pread(static_cast<int>(handle_), into + got, bytes - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// POSIX has no text mode: the bytes arrive as stored.
std::size_t TextFile::read(std::uint8_t* into, std::size_t bytes) {
    const std::size_t got = file_.readAt(position_, into, bytes);
    position_ += got;
    return got;
}

}  // namespace brask::files
