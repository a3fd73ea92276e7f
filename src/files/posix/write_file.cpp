// Whole files or nothing with POSIX calls: a temporary file beside the target, fsync, rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "files/files.h"

namespace brask::files {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

// "dir/.name.3f9a1c.part" beside "dir/name": hidden, and plainly not a castle file if left behind by
// a killed process.
std::string temporaryNameBeside(const std::string& path, std::uint64_t salt) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%06llx.part", static_cast<unsigned long long>(salt & 0xFFFFFF));
    return dir + "." + base + suffix;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file nobody else holds, with the mode a plain create would give (the umask applies); an
// existing regular target's mode is kept.
int createTemporary(const std::string& path, std::string& temporary, std::string& reason) {
    std::random_device seed;
    std::mt19937_64 pick(seed() ^ static_cast<std::uint64_t>(::getpid()));
    struct stat target {};
    const bool keepMode = ::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(path, pick());
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            if (keepMode) ::fchmod(fd, target.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    reason = systemReason(errno);
    return -1;
}

bool writeAll(int fd, std::string_view bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = systemReason(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        reason = systemReason(errno);
        return false;
    }
    return true;
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
    if (path.empty()) {
        reason = systemReason(ENOENT);
        return false;
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        reason = systemReason(EISDIR);
        return false;
    }
    std::string temporary;
    const int fd = createTemporary(path, temporary, reason);
    if (fd < 0) return false;
    bool done = writeAll(fd, bytes, reason);
    // Some file systems report a full disk only when the file is closed.
    if (::close(fd) != 0 && done) {
        reason = systemReason(errno);
        done = false;
    }
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = systemReason(errno);
        done = false;
    }
    if (!done) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts once the folder's entry is on the disk too.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace brask::files
