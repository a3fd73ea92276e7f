// Writes 24-bit bottom-up BMP files for tests: the picture is given as a function of (x, y) that
// returns 0xRRGGBB.
#pragma once

#include <cstdint>
#include <string>

namespace brask::test {

template <typename PixelFunction>
std::string bmp24(int width, int height, PixelFunction pixelAt) {
    // Each row in the file takes a multiple of four bytes: width 5 has 15 colour bytes and gets a
    // row of 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(height);
    std::string file;
    // Low byte first whatever the host's order: 0x1234 goes out as 34 12.
    auto put16 = [&file](unsigned v) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    file += "BM";
    // 54 is the 14-byte file header plus the 40-byte picture header, and so also the offset of the
    // pixels.
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    // A positive height declares the bottom row first, which the loop below must match.
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = pixelAt(x, y);
            // The file wants blue, green, red: 0xRRGGBB from its lowest byte up.
            row += static_cast<char>(rgb & 0xFF);
            row += static_cast<char>((rgb >> 8) & 0xFF);
            row += static_cast<char>((rgb >> 16) & 0xFF);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        file += row;
    }
    return file;
}

inline std::string solidBmp24(int width, int height, std::uint32_t rgb) {
    return bmp24(width, height, [rgb](int, int) { return rgb; });
}

}  // namespace brask::test
