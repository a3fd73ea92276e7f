// Code page 437, the character set of the game's 8 x 8 font, as data: the Unicode character each
// byte from 128 to 255 shows, and plain ASCII stand-ins for the typographic marks that have no byte
// of their own. Pure values; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/screen_words.h"

namespace brask::check {

// The Unicode code point of the glyph at byte 128 + i (the font's own table).
inline constexpr const std::array<char32_t, 128>& cp437High = cp437Characters;

struct AsciiStandIn {
    char32_t character;
    std::string_view ascii;
};

// Marks that word processors put in place of plain ones.
inline constexpr AsciiStandIn asciiStandIns[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x2032, "'"},  {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x2033, "\""}, {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},  {0x2212, "-"},
    {0x2026, "..."}, {0x2022, "*"},
};

// The byte that shows `character` in code page 437, if one does (128 .. 255).
constexpr std::optional<std::uint8_t> cp437Byte(char32_t character) {
    for (std::size_t i = 0; i < cp437High.size(); ++i) {
        if (cp437High[i] == character) return static_cast<std::uint8_t>(128 + i);
    }
    return std::nullopt;
}

// The plain text an author most likely meant by `character`, if it is a typographic mark.
constexpr std::optional<std::string_view> asciiStandIn(char32_t character) {
    for (const AsciiStandIn& standIn : asciiStandIns) {
        if (standIn.character == character) return standIn.ascii;
    }
    return std::nullopt;
}

}  // namespace brask::check
