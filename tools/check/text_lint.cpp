// The panel draws each byte of a text as one 8 x 8 glyph from (textLeft, textTop), a line further
// down at each "^", and the screen ends at 640 x 480: whatever lies beyond is cut.
#include "tools/check/text_lint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "game/castle_layout.h"
#include "game/scene.h"
#include "tools/check/cp437.h"

namespace brask::check {

namespace {

constexpr int glyphWidth = 8;  // the font's cell; lines are lineHeight apart

// The "s" is simply appended, so `word` must be a noun with a regular plural.
std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A well-formed UTF-8 sequence of two to four bytes at the start of `text`: its code point and
// length. Lone high bytes are what an author writes to get a code page 437 glyph: not UTF-8.
struct Utf8Character {
    // Holds the decoded value, not the bytes themselves; `length` is how many bytes to step over
    // to reach the next character.
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// Reads the first byte unchecked, so `text` must not be empty. ASCII, continuation bytes (0x80 to
// 0xBF) and leads that no valid sequence uses (0xC0, 0xC1, 0xF5 and up) all give nothing.
std::optional<Utf8Character> utf8At(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut by the end of the text counts as lone bytes; this test also keeps the loop
    // below inside the text.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3 and becomes (3 << 6) | 0x29
        // = 0xE9.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Over-long forms and surrogates are not UTF-8 either.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: 0xE0 0x80 0x80 decodes to 0, below the 0x800 that three
    // bytes must reach, so it is refused.
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Character{codePoint, length};
}

std::string codePointName(char32_t codePoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
}

std::string utf8Problem(std::string_view bytes, char32_t codePoint) {
    // The panel draws a glyph for each byte, so the byte count is also the number of wrong glyphs.
    std::string message = "\"" + std::string(bytes) + "\" (" + codePointName(codePoint) + ") is written in UTF-8: the panel "
                          "shows code page 437, " + std::to_string(bytes.size()) + " wrong glyphs for it";
    if (const auto byte = cp437Byte(codePoint)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(*byte));
        message += "; write the single byte " + std::to_string(*byte) + " (" + hex + ") instead";
    } else if (const auto ascii = asciiStandIn(codePoint)) {
        message += "; code page 437 has no such character, write " + std::string(*ascii) + " instead";
    } else {
        message += "; code page 437 has no such character";
    }
    return message;
}

// Names each code point once, at its first appearance, however often the text repeats it.
void findUtf8(std::string_view text, std::vector<std::string>& problems) {
    std::vector<char32_t> seen;
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8At(text.substr(i));
        if (!character) {
            // Moves on by one byte only, so that a real sequence right after a lone high byte is
            // still found.
            ++i;
            continue;
        }
        if (std::find(seen.begin(), seen.end(), character->codePoint) == seen.end()) {
            seen.push_back(character->codePoint);
            problems.push_back(utf8Problem(text.substr(i, character->length), character->codePoint));
        }
        i += character->length;
    }
}

// Measures lines in bytes, as the panel does, so a two-byte UTF-8 character takes two columns. A
// "^" at the very end opens one more, empty line, which counts as a row.
void findCutLines(std::string_view text, std::vector<std::string>& problems) {
    const std::size_t columns = static_cast<std::size_t>(panelColumns());
    const std::size_t rows = static_cast<std::size_t>(panelRows());
    std::size_t row = 0;
    std::size_t lostBelow = 0;
    for (std::size_t start = 0;; ++row) {
        const std::size_t caret = text.find('^', start);
        const std::string_view line = text.substr(start, caret == std::string_view::npos ? caret : caret - start);
        if (row >= rows) {
            // A line below the panel is lost whole, so it goes into the total and gets no message
            // about its length.
            lostBelow += line.size();
        } else if (line.size() > columns) {
            problems.push_back("panel line " + std::to_string(row + 1) + " is " + std::to_string(line.size()) +
                               " characters long: the panel shows " + std::to_string(columns) + ", " +
                               plural(line.size() - columns, "character") + " lost");
        }
        // Leaving here skips the loop's ++row, so `row` stays the index of the last line.
        if (caret == std::string_view::npos) break;
        start = caret + 1;
    }
    // With 10 rows and 12 lines, `row` ends at 11: the message gives 12 lines, the last 2 lost.
    if (row >= rows) {
        problems.push_back("the text has " + std::to_string(row + 1) + " panel lines: the panel shows " +
                           std::to_string(rows) + ", the last " + std::to_string(row + 1 - rows) + " (" +
                           plural(lostBelow, "character") + ") lost");
    }
}

}  // namespace

// Integer division drops a glyph that would fit only in part: from a left edge of 20, 620 / 8
// gives 77 columns.
int panelColumns() { return (layout::pictureWidth - textLeft) / glyphWidth; }
int panelRows() { return (layout::pictureHeight - textTop) / lineHeight; }

// Messages about lines come first and those about UTF-8 after them; each group follows the text.
std::vector<std::string> eventTextProblems(std::string_view text) {
    std::vector<std::string> problems;
    findCutLines(text, problems);
    findUtf8(text, problems);
    return problems;
}

}  // namespace brask::check
