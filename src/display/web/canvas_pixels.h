// The canvas's pixel order: a 2D canvas's ImageData holds bytes red, green, blue, alpha, while the
// screen's Colour is 0xAARRGGBB. Pure; any thread.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace brask::web {

// Writes rows first..last (inclusive) of `page` into `rgba`, a buffer of page.width * page.height *
// 4 bytes laid out as the canvas's ImageData (rows page.width * 4 bytes apart, top row first), each
// pixel opaque: a window shows red, green and blue only. The caller owns both.
void toCanvasRows(const Image& page, int first, int last, std::uint8_t* rgba);

}  // namespace brask::web
