// Frame-buffer pixels (0xAARRGGBB) to the pixels of an X window's visual. Pure code, no Xlib:
// the platform fills PixelLayout from the visual and its image once, the tests call the rest with
// plain values. Any thread; no shared state.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "display/display.h"

namespace brask::x11 {

// How a window stores a pixel: the visual's channel masks and the image's bits per pixel. Pixels
// are written in the host's byte order; the platform makes the image's byte order match it.
struct PixelLayout {
    unsigned long redMask = 0;
    unsigned long greenMask = 0;
    unsigned long blueMask = 0;
    int bitsPerPixel = 0;
};

// The frame buffer's own layout: rows can be copied unchanged (the alpha byte lands in bits the
// window does not show).
inline bool isFrameBufferLayout(const PixelLayout& layout) {
    return layout.bitsPerPixel == 32 && layout.redMask == 0xFF0000 && layout.greenMask == 0xFF00 &&
           layout.blueMask == 0xFF;
}

// Layouts this code can write: a contiguous mask per channel, 16, 24 or 32 bits per pixel.
inline bool isSupportedLayout(const PixelLayout& layout) {
    if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32) return false;
    for (unsigned long mask : {layout.redMask, layout.greenMask, layout.blueMask}) {
        if (mask == 0 || mask >> layout.bitsPerPixel != 0) return false;
        unsigned long shifted = mask >> std::countr_zero(mask);
        if ((shifted & (shifted + 1)) != 0) return false;  // a hole in the mask
    }
    return true;
}

// The rule: an 8-bit channel value v goes into a mask of n bits at shift s as
//   n <= 8: v's top n bits;   n > 8: v followed by its own top bits, repeated to fill n bits;
// and a pixel is the OR of its three channels.
inline unsigned long channelRule(unsigned v, unsigned long mask) {
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    unsigned long value;
    if (bits <= 8) {
        value = v >> (8 - bits);
    } else {
        value = 0;
        for (int filled = 0; filled < bits; filled += 8) value = (value << 8) | v;
        const int total = ((bits + 7) / 8) * 8;
        value >>= total - bits;
    }
    return value << shift;
}

inline unsigned long pixelRule(Colour c, const PixelLayout& layout) {
    return channelRule((c >> 16) & 0xFF, layout.redMask) | channelRule((c >> 8) & 0xFF, layout.greenMask) |
           channelRule(c & 0xFF, layout.blueMask);
}

// The fast form of pixelRule: one table per channel, so a pixel is three lookups and two ORs.
// Tests check it against pixelRule for every colour in several layouts.
class PixelConverter {
public:
    explicit PixelConverter(const PixelLayout& layout) : layout_(layout), copies_(isFrameBufferLayout(layout)) {
        for (unsigned v = 0; v < 256; ++v) {
            red_[v] = static_cast<std::uint32_t>(channelRule(v, layout.redMask));
            green_[v] = static_cast<std::uint32_t>(channelRule(v, layout.greenMask));
            blue_[v] = static_cast<std::uint32_t>(channelRule(v, layout.blueMask));
        }
    }

    // Whether rows go across unchanged (no conversion at all).
    bool copies() const { return copies_; }

    std::uint32_t pixel(Colour c) const { return red_[(c >> 16) & 0xFF] | green_[(c >> 8) & 0xFF] | blue_[c & 0xFF]; }

    // Writes `count` pixels of `source` to `target` (count * bitsPerPixel / 8 bytes).
    void convertRow(const Colour* source, std::uint8_t* target, int count) const {
        if (copies_) {
            std::memcpy(target, source, static_cast<std::size_t>(count) * 4);
            return;
        }
        switch (layout_.bitsPerPixel) {
            case 32:
                for (int i = 0; i < count; ++i) store<std::uint32_t>(target + 4 * i, pixel(source[i]));
                break;
            case 16:
                for (int i = 0; i < count; ++i) store<std::uint16_t>(target + 2 * i, static_cast<std::uint16_t>(pixel(source[i])));
                break;
            case 24:
                for (int i = 0; i < count; ++i) store24(target + 3 * i, pixel(source[i]));
                break;
            default:
                break;
        }
    }

private:
    template <typename T>
    static void store(std::uint8_t* at, T value) {
        std::memcpy(at, &value, sizeof value);
    }
    static void store24(std::uint8_t* at, std::uint32_t value) {
        if constexpr (std::endian::native == std::endian::little) {
            at[0] = static_cast<std::uint8_t>(value);
            at[1] = static_cast<std::uint8_t>(value >> 8);
            at[2] = static_cast<std::uint8_t>(value >> 16);
        } else {
            at[0] = static_cast<std::uint8_t>(value >> 16);
            at[1] = static_cast<std::uint8_t>(value >> 8);
            at[2] = static_cast<std::uint8_t>(value);
        }
    }

    PixelLayout layout_;
    bool copies_;
    std::array<std::uint32_t, 256> red_{};
    std::array<std::uint32_t, 256> green_{};
    std::array<std::uint32_t, 256> blue_{};
};

}  // namespace brask::x11
