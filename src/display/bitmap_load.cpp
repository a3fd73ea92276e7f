// Bitmap files onto the screen and into Images: reading a picture file whole and handing its bytes to
// the decoder (bitmap.cpp), under the screen's lock when the screen is the target.
#include <mutex>

#include "bitmap_format.h"
#include "display.h"
#include "files.h"
#include "platform.h"

namespace brask::bitmap {

namespace {

// Reads an open file whole into the start of a reused buffer, which never shrinks: loading many
// files of one size allocates and clears it once. A file that shrank meanwhile decodes as cut off.
std::span<const std::uint8_t> readWhole(files::ReadOnlyFile& file, std::vector<std::uint8_t>& buffer) {
    const auto size = static_cast<std::size_t>(file.size());
    if (buffer.size() < size) buffer.resize(size);
    return {buffer.data(), file.readAt(0, buffer.data(), size)};
}

PixelTarget targetOf(Image& image) {
    return PixelTarget{image.pixels.data(), image.width, image.height, image.pitch / 4};
}

}  // namespace

int readBitmapFile(const char* path, std::vector<std::uint8_t>& buffer) {
    files::ReadOnlyFile file;
    if (!file.open(path)) return bitmapCannotOpen;
    buffer.clear();
    buffer.resize(readWhole(file, buffer).size());
    return bitmapLoaded;
}

}  // namespace brask::bitmap

namespace brask {

namespace {

// Holds the screen for the whole load so that no half-drawn picture is presented; unlocking
// with -1, -1 marks every row changed.
class ScreenLoadLock {
public:
    ScreenLoadLock() { lockScreen(); }
    ~ScreenLoadLock() { unlockScreen(-1, -1); }
    ScreenLoadLock(const ScreenLoadLock&) = delete;
    ScreenLoadLock& operator=(const ScreenLoadLock&) = delete;
};

bool screenIsOpen() {
    // The display lock guards the screen page pointer.
    std::lock_guard<std::recursive_mutex> guard(detail::displayLock());
    return detail::screenPage() != nullptr;
}

// The file buffer is kept between loads so that start-up, which loads up to 193 pictures of the
// same size, allocates once; an unusually large file's buffer is given back afterwards. Used by
// loadBitmap only, which runs on the game's thread alone.
class FileBuffer {
public:
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void trim() {
        constexpr std::size_t keepAtMost = 16u << 20;
        if (bytes_.capacity() > keepAtMost) std::vector<std::uint8_t>().swap(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// An Image whose rows do not fit its pixel store (never one from createImage) is not written to.
bool imageUsable(Image& image) {
    return bitmap::targetUsable(bitmap::targetOf(image)) &&
           image.pixels.size() / static_cast<std::size_t>(image.pitch / 4) >= static_cast<std::size_t>(image.height);
}

// The headers are checked before the screen is locked, so a refused file neither waits for the
// display nor marks rows. An Image belongs to the game's thread alone and needs no lock.
int loadIntoTarget(std::span<const std::uint8_t> file, Image* target) {
    bitmap::BitmapLayout layout;
    if (bitmap::parseBitmapHeader(file, layout) != bitmapLoaded) return bitmapUnreadable;
    if (target != nullptr) {
        return bitmap::decodeBitmapPixels(file, layout, bitmap::targetOf(*target));
    }
    ScreenLoadLock lock;
    Image* page = detail::screenPage();
    return bitmap::decodeBitmapPixels(file, layout, bitmap::targetOf(*page));
}

}  // namespace

int loadBitmap(std::string_view path, Image* target) {
    if (!screenIsOpen()) return bitmapNoTarget;
    if (target != nullptr && !imageUsable(*target)) return bitmapNoTarget;
    static FileBuffer buffer;
    files::ReadOnlyFile file;
    if (!file.open(bitmap::normaliseBitmapPath(path))) return bitmapCannotOpen;
    const std::span<const std::uint8_t> bytes = bitmap::readWhole(file, buffer.bytes());
    const int result = bytes.empty() || bytes[0] != 'B' ? bitmapUnreadable : loadIntoTarget(bytes, target);
    buffer.trim();
    return result;
}

}  // namespace brask
