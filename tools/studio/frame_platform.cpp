// The studio module's screen: no window. Presenting copies the page's rows into the frame the live
// view reads; the pointer and closing have nothing to do.
#include "tools/studio/frame_platform.h"

#include <algorithm>
#include <cstring>

#include "display/platform.h"

namespace brask {

namespace {

Image& frame() {
    static Image instance;
    return instance;
}

}  // namespace

namespace studio {

const Image& presentedFrame() { return frame(); }

}  // namespace studio

namespace detail {

bool platformOpen(int width, int height, bool, const std::string&, std::string&) {
    Image& f = frame();
    f.width = width;
    f.height = height;
    f.pitch = width * 4;
    f.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return true;
}

void platformPresent(int firstRow, int lastRow) {
    Image& f = frame();
    const Image* page = screenPage();
    if (page == nullptr) return;
    const int width = std::min(page->width, f.width);
    for (int row = std::max(firstRow, 0); row <= lastRow && row < f.height; ++row) {
        std::memcpy(f.row(row), page->row(row), static_cast<std::size_t>(width) * sizeof(Colour));
    }
}

void platformHidePointer() {}
void platformClose() {}

}  // namespace detail

}  // namespace brask
