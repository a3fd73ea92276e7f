/*
 * Unpacks each pixel by shifts into separate bytes, at the row's place in the full-size buffer, so
 * rows outside the range keep their bytes.
 */
#include "display/web/canvas_pixels.h"

#include <cstddef>

namespace brask::web {

void toCanvasRows(const Image& page, int first, int last, std::uint8_t* rgba) {
    for (int y = first; y <= last; ++y) {
        const Colour* source = page.row(y);
        std::uint8_t* target = rgba + static_cast<std::size_t>(y) * page.width * 4;
        for (int x = 0; x < page.width; ++x) {
            const Colour c = source[x];
            // Each cast keeps the low eight bits: 0xFF123456 is stored as 12 34 56 FF.
            target[4 * x + 0] = static_cast<std::uint8_t>(c >> 16);
            target[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            target[4 * x + 2] = static_cast<std::uint8_t>(c);
            target[4 * x + 3] = 0xFF;
        }
    }
}

}  // namespace brask::web
