// What screen.cpp shares with text.cpp (and with the display tests): the drawing scope, the blend,
// the text cursor and the window title rule. Nothing outside src/display and its tests includes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display.h"

namespace brask::detail {

// --- blending ------------------------------------------------------------------------------------

// The blend rule, per channel: a colour channel s with alpha a (0..254) over a screen channel d gives
// d + floor((s - d) * a / 256), floor rounding towards minus infinity. Written out literally; the
// tests check the fast form below against it over every s, d and a.
inline int blendChannelRule(int s, int d, int a) {
    const int n = (s - d) * a;
    int q = n / 256;             // truncates towards zero ...
    if (n % 256 != 0 && n < 0) {  // ... so step down once for a negative remainder
        --q;
    }
    return d + q;
}

// The fast form of the rule for a whole pixel. d + floor((s - d) * a / 256) equals
// floor((d * (256 - a) + s * a) / 256), whose numerator is never negative and at most 255 * 256, so
// red and blue are computed together in one 32-bit word (each in its own 16-bit lane) and green in
// another, with a plain shift for the floor. The pixel's alpha byte is left as it was.
class Blender {
public:
    explicit Blender(Colour colour)
        : redBlue_((colour & 0x00FF00FFu) * (colour >> 24)),
          green_((colour & 0x0000FF00u) * (colour >> 24)),
          inverse_(256u - (colour >> 24)) {}

    Colour over(Colour d) const {
        const std::uint32_t rb = (((d & 0x00FF00FFu) * inverse_ + redBlue_) >> 8) & 0x00FF00FFu;
        const std::uint32_t g = (((d & 0x0000FF00u) * inverse_ + green_) >> 8) & 0x0000FF00u;
        return (d & 0xFF000000u) | rb | g;
    }

private:
    std::uint32_t redBlue_;
    std::uint32_t green_;
    std::uint32_t inverse_;
};

// --- drawing on the screen ----------------------------------------------------------------------

// One drawing operation's hold on the screen: an internal lockScreen on construction and an internal
// unlock that marks no rows on destruction. Inside a frame (lockScreen held) both are only a count
// update; outside one, the display lock is taken here and, when the scope ends, the changed rows are
// presented before it is released. When no screen is open the scope is empty (false) and holds nothing.
class DrawScope {
public:
    DrawScope();
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

    explicit operator bool() const { return page_ != nullptr; }
    Image& page() const { return *page_; }
    // alphaPrimitives was given to openScreen: colours with alpha below 255 are blended.
    bool blends() const;
    // Marks rows first..last (already on the screen, first <= last) as changed.
    void markRows(int first, int last) const;

private:
    Image* page_;
};

// The printLine cursor, in text cells. Starts at (0, 0) when the screen opens; row may stand one past
// the last row (the next printed byte scrolls first). Touched by the game's thread only.
struct TextCursor {
    int row = 0;
    int column = 0;
};
TextCursor& textCursor();

// --- the window title ---------------------------------------------------------------------------

// The executable's file name without its directory and without the part from its last "." on, cut to
// at most 127 bytes: "/opt/brask/brask.bin" gives "brask", "/usr/bin/brask" gives "brask".
std::string windowTitleFromPath(std::string_view path);

}  // namespace brask::detail
