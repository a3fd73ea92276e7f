// Bitmap files onto the screen and into Images: a picture file (bitmap_file.cpp) handed to the
// decoder (bitmap.cpp), which reads what it needs, under the screen's lock when the screen is the
// target.
#include <mutex>

#include "display/bitmap_format.h"
#include "display/display.h"
#include "display/platform.h"

namespace brask::bitmap {

namespace {

PixelTarget targetOf(Image& image) {
    return PixelTarget{image.pixels.data(), image.width, image.height, image.pitch / 4};
}

}  // namespace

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
// same size, allocates once; a buffer grown by an unusually wide picture is given back afterwards. Used by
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
int loadIntoTarget(bitmap::PictureSource& file, Image* target) {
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
    bitmap::PictureFile file(buffer.bytes());
    if (!file.open(bitmap::normaliseBitmapPath(path))) return bitmapCannotOpen;
    const int result = loadIntoTarget(file, target);
    buffer.trim();
    return result;
}

}  // namespace brask
