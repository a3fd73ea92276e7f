// Picture files for the BMP reader: opened through the file module and read only where the reader
// asks, so a picture costs what it can show, not what its file holds.
#include "display/bitmap_format.h"
#include "files/files.h"

namespace brask::bitmap {

PictureFile::PictureFile(std::vector<std::uint8_t>& buffer)
    : file_(std::make_unique<files::ReadOnlyFile>()), buffer_(buffer) {}

PictureFile::~PictureFile() = default;

bool PictureFile::open(const std::string& path) { return file_->open(path); }

std::uint64_t PictureFile::size() const { return file_->size(); }

std::span<const std::uint8_t> PictureFile::bytesAt(std::uint64_t at, std::size_t count) {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, pictureReadLimit));
    if (buffer_.size() < count) buffer_.resize(count);
    return {buffer_.data(), file_->readAt(at, buffer_.data(), count)};
}

int decodeBitmapFile(const std::string& path, const PixelTarget& target) {
    if (!targetUsable(target)) return bitmapNoTarget;
    std::vector<std::uint8_t> buffer;
    PictureFile file(buffer);
    if (!file.open(normaliseBitmapPath(path))) return bitmapCannotOpen;
    BitmapLayout layout;
    if (parseBitmapHeader(file, layout) != bitmapLoaded) return bitmapUnreadable;
    return decodeBitmapPixels(file, layout, target);
}

int readBitmapFile(const char* path, std::vector<std::uint8_t>& buffer) {
    files::ReadOnlyFile file;
    if (!file.open(path)) return bitmapCannotOpen;
    if (file.size() > pictureReadLimit) return bitmapUnreadable;
    buffer.resize(static_cast<std::size_t>(file.size()));
    buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return bitmapLoaded;
}

}  // namespace brask::bitmap
