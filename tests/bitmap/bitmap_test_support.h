// Shared by the bitmap tests: a small BMP writer for byte-built fixtures, a target buffer, and pixel
// checks whose failure messages give the position, the expected and the actual value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/support/hex.h"

namespace brask::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What a fixture file holds. The writer lays out: file header, bitmap header of headerSize bytes
// (fields beyond the known ones are zero, masks at header offset 40 when it has room for them),
// then `afterHeader` bytes (e.g. masks of a 40-byte header), the colour table, and the pixel data.
struct BmpFields {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t planes = 1;
    std::uint32_t bitCount = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> headerMasks;  // red, green, blue, alpha inside a header of >= 56 bytes
    Bytes afterHeader;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB; 3 bytes per entry for a 12-byte header
    Bytes pixels;
    std::optional<std::uint32_t> dataOffset;  // default: where the pixel data starts
    std::string signature = "BM";
};

inline Bytes buildBmp(const BmpFields& s) {
    Bytes b;
    b.push_back(static_cast<std::uint8_t>(s.signature[0]));
    b.push_back(static_cast<std::uint8_t>(s.signature[1]));
    put32(b, 0);  // file size, patched below
    put32(b, 0);
    put32(b, 0);  // data offset, patched below
    const std::size_t headerStart = b.size();
    put32(b, s.headerSize);
    if (s.headerSize == 12) {
        put16(b, static_cast<std::uint32_t>(s.width));
        put16(b, static_cast<std::uint32_t>(s.height));
        put16(b, s.planes);
        put16(b, s.bitCount);
    } else {
        put32(b, static_cast<std::uint32_t>(s.width));
        put32(b, static_cast<std::uint32_t>(s.height));
        put16(b, s.planes);
        put16(b, s.bitCount);
        put32(b, s.compression);
    }
    b.resize(headerStart + s.headerSize, 0);  // also cuts the fields a short header lacks
    for (std::size_t i = 0; i < s.headerMasks.size(); ++i) {
        if (40 + 4 * i + 4 <= s.headerSize) set32(b, headerStart + 40 + 4 * i, s.headerMasks[i]);
    }
    b.insert(b.end(), s.afterHeader.begin(), s.afterHeader.end());
    for (std::uint32_t c : s.palette) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c >> 16));
        if (s.headerSize != 12) b.push_back(0);
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    set32(b, 2, static_cast<std::uint32_t>(b.size()));
    set32(b, 10, s.dataOffset.value_or(offset));
    return b;
}

// Stores rows of pixel values (each row a vector of `bits`-wide values, in file order) as BMP rows:
// 1, 2 and 4 bits packed from the highest bits down, wider values little-endian in whole bytes, every
// row padded to a multiple of 4 bytes.
inline Bytes packRows(const std::vector<std::vector<std::uint32_t>>& rows, int bits) {
    Bytes out;
    for (const auto& row : rows) {
        const std::size_t start = out.size();
        if (bits < 8) {
            std::uint32_t byte = 0;
            int used = 0;
            for (std::uint32_t v : row) {
                byte |= v << (8 - bits - used);
                used += bits;
                if (used == 8) {
                    out.push_back(static_cast<std::uint8_t>(byte));
                    byte = 0;
                    used = 0;
                }
            }
            if (used > 0) out.push_back(static_cast<std::uint8_t>(byte));
        } else {
            for (std::uint32_t v : row) {
                for (int i = 0; i < bits / 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        }
        while ((out.size() - start) % 4 != 0) out.push_back(0);
    }
    return out;
}

// A decode target of its own memory, filled like a fresh Image. pitch leaves a gap after each row so
// that a write past the row's end shows up.
class Target {
public:
    static constexpr Colour fill = 0xFFFF00FF;
    Target(int width, int height, int gap = 3)
        : width_(width), height_(height), pitch_(width + gap),
          pixels_(static_cast<std::size_t>(pitch_) * height, fill) {}

    PixelTarget view() { return PixelTarget{pixels_.data(), width_, height_, pitch_}; }
    Colour at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * pitch_ + x]; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The gaps between rows must never be written.
    bool gapsUntouched() const {
        for (int y = 0; y < height_; ++y) {
            for (int x = width_; x < pitch_; ++x) {
                if (pixels_[static_cast<std::size_t>(y) * pitch_ + x] != fill) return false;
            }
        }
        return true;
    }
    bool allFill() const {
        for (Colour c : pixels_) {
            if (c != fill) return false;
        }
        return true;
    }

private:
    int width_, height_, pitch_;
    std::vector<Colour> pixels_;
};

inline ::testing::AssertionResult pixelIs(const Target& t, int x, int y, Colour expected) {
    const Colour actual = t.at(x, y);
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected " << hex(expected)
                                         << ", actual " << hex(actual);
}

// Every pixel of the w x h area at the top-left equals expected(x, y); the message names the first
// pixel that does not and how many do not.
inline ::testing::AssertionResult areaMatches(const Target& t, int w, int h,
                                              const std::function<Colour(int, int)>& expected,
                                              int left = 0, int top = 0) {
    long wrong = 0;
    std::string first;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            const Colour want = expected(x, y);
            const Colour got = t.at(x, y);
            if (want != got) {
                if (wrong == 0) {
                    first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                            hex(want) + ", actual " + hex(got);
                }
                ++wrong;
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brask::test
