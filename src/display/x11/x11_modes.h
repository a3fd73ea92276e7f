// Which display sizes can hold the picture full-screen. Pure code over plain values, so tests can
// call it without a server. Any thread; no shared state.
#pragma once

#include <span>
#include <string_view>

namespace brask::x11 {

struct DisplaySize {
    int width = 0;
    int height = 0;
};

// Full screen is tried only on a local display: a remote one has no shared memory and switching
// its size would hit someone else's monitor.
inline bool isLocalDisplayName(std::string_view name) {
    return name.starts_with(":") || name.starts_with("unix:");
}

// The first size in the server's list that is exactly width x height, or, for a height of 480, the
// same width and 600 high (shown with black bands). -1 when there is none.
inline int chooseFullScreenSize(std::span<const DisplaySize> sizes, int width, int height) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const DisplaySize& size = sizes[i];
        if (size.width != width) continue;
        if (size.height == height || (height == 480 && size.height == 600)) return static_cast<int>(i);
    }
    return -1;
}

// Rows of black above the picture when the display is taller than the picture.
inline int pictureTopInside(int displayHeight, int pictureHeight) {
    return displayHeight > pictureHeight ? (displayHeight - pictureHeight) / 2 : 0;
}

}  // namespace brask::x11
