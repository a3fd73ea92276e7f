// The canvas's byte order: each presented row lands as red, green, blue and an opaque alpha, in its
// own place, and rows outside the run are left as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/web/canvas_pixels.h"

namespace brask {
namespace {

Image pictureOf(int width, int height, int pitchPixels) {
    Image image;
    image.width = width;
    image.height = height;
    image.pitch = pitchPixels * 4;
    image.pixels.assign(static_cast<std::size_t>(pitchPixels) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha varies too: the canvas must not show it.
            image.row(y)[x] = static_cast<Colour>((x * 37 + y) & 0xFF) << 24 | static_cast<Colour>(x) << 16 |
                              static_cast<Colour>(y) << 8 | static_cast<Colour>(x ^ y);
        }
    }
    return image;
}

TEST(CanvasPixels, RowsBecomeOpaqueRgbaInPlace) {
    // A pitch wider than the row, as the screen's pages have.
    const Image page = pictureOf(5, 4, 8);
    constexpr std::uint8_t untouched = 0xAB;
    std::vector<std::uint8_t> rgba(5 * 4 * 4, untouched);
    web::toCanvasRows(page, 1, 2, rgba.data());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 5 + x) * 4];
            if (y < 1 || y > 2) {
                EXPECT_EQ(p[0], untouched) << x << "," << y;
                EXPECT_EQ(p[3], untouched) << x << "," << y;
                continue;
            }
            const Colour c = page.at(x, y);
            EXPECT_EQ(p[0], (c >> 16) & 0xFF) << x << "," << y;
            EXPECT_EQ(p[1], (c >> 8) & 0xFF) << x << "," << y;
            EXPECT_EQ(p[2], c & 0xFF) << x << "," << y;
            EXPECT_EQ(p[3], 0xFF) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace brask
