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

}  // namespace brask::bitmap
