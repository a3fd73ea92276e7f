// The panel's limits and the code page 437 table behind check's text warnings, called with plain
// values.
#include <gtest/gtest.h>

#include <set>

#include "tools/check/cp437.h"
#include "tools/check/text_lint.h"

namespace {

using namespace brask::check;

TEST(TextLint, ThePanelHolds9LinesOf79WholeGlyphs) {
    EXPECT_EQ(panelColumns(), 79);  // from x = 5: the 80th glyph is cut at the screen's edge
    EXPECT_EQ(panelRows(), 9);      // from y = 405, 8 pixels apart: the 10th is cut at 480
}

TEST(TextLint, EveryHighByteOfCodePage437IsFoundBack) {
    std::set<char32_t> characters;
    for (int byte = 128; byte < 256; ++byte) {
        const char32_t character = cp437High[static_cast<std::size_t>(byte - 128)];
        EXPECT_TRUE(characters.insert(character).second) << "byte " << byte << " repeats a character";
        EXPECT_EQ(cp437Byte(character), byte);
    }
    const struct {
        char32_t character;
        int byte;
    } known[] = {{U'\u00C7', 128}, {U'\u00E9', 130}, {U'\u00A3', 156}, {U'\u00BD', 171},
                 {U'\u2591', 176}, {U'\u2588', 219}, {U'\u00DF', 225}, {U'\u00B0', 248}, {U'\u00A0', 255}};
    for (const auto& k : known) EXPECT_EQ(cp437Byte(k.character), k.byte) << static_cast<unsigned>(k.character);
    EXPECT_FALSE(cp437Byte(U'\u2019'));
    EXPECT_FALSE(cp437Byte(U'A'));  // ASCII is not in the high half
    EXPECT_EQ(asciiStandIn(U'\u2019'), "'");
    EXPECT_EQ(asciiStandIn(U'\u201C'), "\"");
    EXPECT_EQ(asciiStandIn(U'\u2014'), "-");
    EXPECT_EQ(asciiStandIn(U'\u2026'), "...");
    EXPECT_FALSE(asciiStandIn(U'\u00E9'));
}

TEST(TextLint, OnlyWellFormedUtf8IsNamed) {
    const struct {
        const char* text;
        std::size_t problems;
    } cases[] = {
        {"Plain text.", 0},
        {"caf\x82 in code page 437", 0},     // a lone high byte: meant as a glyph
        {"\xC3 lone lead byte", 0},
        {"\xC0\xAF over-long slash", 0},     // not UTF-8
        {"\xED\xA0\x80 surrogate", 0},
        {"caf\xC3\xA9", 1},
        {"\xC3\xA9 and \xC3\xA9 again", 1},  // one warning per character
        {"\xC3\xA9 and \xE2\x80\x94", 2},
        {"cut short \xE2\x80", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(eventTextProblems(c.text).size(), c.problems) << c.text;
}

}  // namespace
