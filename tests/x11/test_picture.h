// A picture with edges, corners and a gradient, drawn through the real screen operations, and the
// colour every window pixel must then have, worked out separately from the same few rules.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display.h"

namespace brask::test {

inline constexpr int pictureWidth = 640;
inline constexpr int pictureHeight = 480;

struct PictureBox {
    int left, top, right, bottom;
    Colour colour;
};
inline constexpr PictureBox pictureBackground{0, 0, 639, 479, 0xFF203040};
inline constexpr PictureBox pictureRedBox{10, 10, 209, 109, 0xFFFF0000};
inline constexpr PictureBox pictureCorner{630, 470, 639, 479, 0xFF00FF00};
inline constexpr int gradientLeft = 300;
inline constexpr int gradientTop = 200;
inline constexpr int gradientWidth = 256;
inline constexpr int gradientHeight = 64;

inline Colour gradientPixel(int x, int y) {
    return 0xFF000000u | static_cast<Colour>(x) << 16 | static_cast<Colour>(y * 4) << 8 | static_cast<Colour>(255 - x);
}

// Draws the picture as one frame. `shift` moves every colour, so that two calls give two pictures.
inline void drawTestPicture(Colour shift = 0) {
    auto gradient = createImage(gradientWidth, gradientHeight);
    for (int y = 0; y < gradientHeight; ++y) {
        for (int x = 0; x < gradientWidth; ++x) gradient->row(y)[x] = gradientPixel(x, y) ^ shift;
    }
    lockScreen();
    for (const PictureBox& box : {pictureBackground, pictureRedBox, pictureCorner}) {
        fillBox(box.left, box.top, box.right, box.bottom, box.colour ^ shift);
    }
    putImage(gradientLeft, gradientTop, gradient.get(), PutMode::opaque);
    unlockScreen(-1, -1);
}

inline bool inside(const PictureBox& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// 0xRRGGBB of picture pixel (x, y).
inline std::uint32_t expectedPicturePixel(int x, int y, Colour shift = 0) {
    Colour colour = pictureBackground.colour;
    if (inside(pictureRedBox, x, y)) colour = pictureRedBox.colour;
    if (inside(pictureCorner, x, y)) colour = pictureCorner.colour;
    colour ^= shift;
    if (x >= gradientLeft && x < gradientLeft + gradientWidth && y >= gradientTop && y < gradientTop + gradientHeight) {
        colour = gradientPixel(x - gradientLeft, y - gradientTop) ^ shift;
    }
    return colour & 0xFFFFFF;
}

}  // namespace brask::test
