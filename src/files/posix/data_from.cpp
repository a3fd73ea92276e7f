// Holes in sparse files, found with SEEK_DATA (kept apart: the browser's C library lacks it).
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/files.h"

namespace brask::files {

// Where the system cannot tell holes from data (SEEK_DATA unsupported), everything is data.
std::uint64_t ReadOnlyFile::dataOnDiskFrom(std::uint64_t offset) const {
    if (handle_ == closedHandle || offset >= size_) return std::min(offset, size_);
    const off_t data = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) return std::min(static_cast<std::uint64_t>(data), size_);
    return errno == ENXIO ? size_ : offset;
}

}  // namespace brask::files
