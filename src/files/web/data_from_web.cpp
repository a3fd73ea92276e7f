// The browser's file system (files in memory) has no holes to find and no SEEK_DATA: everything
// is data.
#include <algorithm>

#include "files/files.h"

namespace brask::files {

std::uint64_t ReadOnlyFile::dataOnDiskFrom(std::uint64_t offset) const { return std::min(offset, size_); }

}  // namespace brask::files
