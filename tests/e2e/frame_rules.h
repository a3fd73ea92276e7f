// What the game draws over its views, as the end-to-end tests expect to read it back.
#pragma once

#include <cstdint>

namespace brask::test {

// fillBox's blend of a colour 0xAARRGGBB over a pixel 0xRRGGBB: d + floor((s - d) * a / 256) for
// each of red, green and blue.
inline std::uint32_t blend(std::uint32_t colour, std::uint32_t below) {
    const int a = static_cast<int>(colour >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int s = static_cast<int>((colour >> shift) & 0xFF);
        const int d = static_cast<int>((below >> shift) & 0xFF);
        const int diff = (s - d) * a;
        const int step = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
        out |= static_cast<std::uint32_t>(d + step) << shift;
    }
    return out;
}

}  // namespace brask::test
