// Reading a whole file up to a limit, the existence test and the text file's opening: the same on
// every platform, over ReadOnlyFile.
#include "files/files.h"

#include <algorithm>
#include <utility>

namespace brask::files {

// The handle changes owner: the source is left with closedHandle and size 0, so that the same file
// is not closed twice.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, closedHandle)),
      held_(std::move(other.held_)),
      size_(std::exchange(other.size_, 0)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed before its handle is overwritten, or it would leak; the
        // test above keeps a self-move from closing its own file.
        close();
        handle_ = std::exchange(other.handle_, closedHandle);
        held_ = std::move(other.held_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ReadResult readWholeFile(const std::string& path, std::size_t limit, std::string& out) {
    out.clear();
    ReadOnlyFile file;
    if (!file.open(path)) return ReadResult::cannotOpen;
    if (file.size() > limit) return ReadResult::tooLarge;
    out.resize(static_cast<std::size_t>(file.size()));
    // Cut to the bytes that arrived: a file of 100 bytes that gives only 60 leaves 60 in `out`,
    // with no zeros behind them.
    out.resize(file.readAt(0, reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    return ReadResult::ok;
}

bool isReadableRegularFile(const std::string& path) {
    ReadOnlyFile file;
    return file.open(path);
}

bool TextFile::open(const std::string& path) {
    position_ = 0;
    ended_ = false;
    return file_.open(path);
}

// The larger of the two offsets is taken, so the position never moves back.
void TextFile::skipHole() { position_ = std::max(position_, file_.dataFrom(position_)); }

void TextFile::close() {
    file_.close();
    position_ = 0;
    ended_ = false;
}

}  // namespace brask::files
