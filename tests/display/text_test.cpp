// Text: the font table, drawText's pixels and blending, and printLine off and on the screen (drawText at the
// screen's edges: the clip table in screen_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "tests/display/display_test_support.h"
#include "display/font_cga8x8.h"

namespace brask::test {
namespace {

// Both carry a full top byte, since a comparison without rgbOnly takes in all 32 bits of the
// pixel.
constexpr Colour black = 0xFF000000;
constexpr Colour white = 0xFFFFFFFF;

using Glyph = std::array<std::uint8_t, 8>;

// Copies the eight row bytes of one character from the font table, top row first. The parameter is
// unsigned so that bytes from 128 up index the upper half of the table; callers holding a plain
// char must cast it first, as a signed one could go negative.
Glyph glyphOf(unsigned char byte) {
    Glyph g;
    std::copy(std::begin(detail::cga8x8Font[byte]), std::end(detail::cga8x8Font[byte]), g.begin());
    return g;
}

// The cell with its top-left at (x, y), glyph rows [firstRow, endRow) and columns [firstColumn,
// endColumn) only: set pixels show `ink` (compared on red, green and blue when rgbOnly), clear ones
// `paper`.
::testing::AssertionResult cellShows(int x, int y, const Glyph& glyph, Colour ink, Colour paper, int firstRow = 0,
                                     int endRow = 8, int firstColumn = 0, int endColumn = 8, bool rgbOnly = false) {
    for (int r = firstRow; r < endRow; ++r) {
        for (int c = firstColumn; c < endColumn; ++c) {
            // The high bit is the leftmost column: a row byte of 0xCC sets columns 0, 1, 4 and 5.
            const bool set = (glyph[r] & (0x80u >> c)) != 0;
            // Only set pixels are compared loosely. Clear ones must match the paper in full even
            // when rgbOnly is given.
            auto result = visibleIs(x + c, y + r, set ? ink : paper, rgbOnly && set);
            if (!result) {
                return result << " (glyph row " << r << ", column " << c << (set ? ", set)" : ", clear)");
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The printLine grid: cell (row, column) shows `byte` white on black.
::testing::AssertionResult gridCellShows(int row, int column, unsigned char byte) {
    // Cells are 8 x 8 pixels, so 640 x 480 holds 80 columns by 60 rows, and row 59 starts at y
    // 472.
    auto result = cellShows(column * 8, row * 8, glyphOf(byte), white, black);
    if (!result) {
        return result << " in text cell row " << row << ", column " << column << ", byte " << int(byte);
    }
    return result;
}

// Text row `row` holds `text` from column 0 on; the rest of the row shows `rest`.
::testing::AssertionResult gridRowShows(int row, std::string_view text, Colour rest = black) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto result = gridCellShows(row, static_cast<int>(i), static_cast<unsigned char>(text[i]));
        if (!result) {
            return result;
        }
    }
    // The bounds are inclusive, hence 639 and + 7. A text of 80 characters puts the left edge at
    // 640, past the right one, which leaves no pixel to compare.
    return visibleAreaIs(static_cast<int>(text.size()) * 8, row * 8, 639, row * 8 + 7, rest);
}

// --- the font ---

TEST(Font, GlyphsThatTellTheCgaSetFromItsVariants) {
    EXPECT_EQ(glyphOf('2'), (Glyph{0x78, 0xCC, 0x0C, 0x38, 0x60, 0xC4, 0xFC, 0x00}));
    EXPECT_EQ(glyphOf('S'), (Glyph{0x78, 0xCC, 0x60, 0x30, 0x18, 0xCC, 0x78, 0x00}));
    EXPECT_EQ(glyphOf(';'), (Glyph{0x00, 0x30, 0x30, 0x00, 0x30, 0x30, 0x60, 0x00}));
    EXPECT_EQ(glyphOf(5), (Glyph{0x38, 0x7C, 0x38, 0xFE, 0xFE, 0xD6, 0x10, 0x38}));  // the club
}

TEST(Font, LandmarksOfTheCodePage) {
    EXPECT_EQ(glyphOf('A'), (Glyph{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
    EXPECT_EQ(glyphOf(13), (Glyph{0x3F, 0x33, 0x3F, 0x30, 0x30, 0x70, 0xF0, 0xE0}));  // the musical note
    EXPECT_EQ(glyphOf(219), (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));  // full block
    EXPECT_EQ(glyphOf(0), (Glyph{}));
    EXPECT_EQ(glyphOf(' '), (Glyph{}));
}

// --- drawText ---

TEST_F(ScreenTest, DrawTextAOnTheBlackPanel) {
    ASSERT_EQ(fillBox(0, 400, 639, 479, black), 0);
    // Clears the counters after the fill, so that the counts below belong to drawText alone.
    headless::resetCounters();
    ASSERT_EQ(drawText(5, 405, "A", 0xFFFFFFFF), 0);
    EXPECT_TRUE(cellShows(5, 405, glyphOf('A'), white, black));
    EXPECT_TRUE(visibleIs(7, 405, white));  // "A" row 0 is 0x30: columns 2 and 3
    EXPECT_TRUE(visibleIs(8, 405, white));
    EXPECT_TRUE(visibleIs(6, 405, black));
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::lastPresentFirst(), 405);
    // Presented rows are inclusive: a glyph at y 405 covers 405 to 412.
    EXPECT_EQ(headless::lastPresentLast(), 412);
}

TEST_F(ScreenTest, DrawTextLeavesClearGlyphPixelsAlone) {
    const Colour paper = 0xFF336699;
    ASSERT_EQ(fillBox(0, 0, 639, 479, paper), 0);
    ASSERT_EQ(drawText(5, 405, "A", 0xFF00FF00), 0);
    // A paper other than black shows that clear glyph pixels keep what was there. The four checks
    // after this one sit one pixel outside the cell, which spans x 5 to 12 and y 405 to 412.
    EXPECT_TRUE(cellShows(5, 405, glyphOf('A'), 0xFF00FF00, paper));
    EXPECT_TRUE(visibleIs(4, 405, paper));
    EXPECT_TRUE(visibleIs(13, 405, paper));
    EXPECT_TRUE(visibleIs(5, 404, paper));
    EXPECT_TRUE(visibleIs(5, 413, paper));
}

TEST_F(ScreenTest, DrawTextWithoutColourIsOpaqueWhite) {
    // The 4.6 tells rounding from truncation, which would give row 4.
    ASSERT_EQ(drawText(5.4, 4.6, "A"), 0);  // rounds to (5, 5)
    EXPECT_TRUE(cellShows(5, 5, glyphOf('A'), white, black));
}

TEST_F(ScreenTest, DrawTextEmptyDrawsNothing) {
    EXPECT_EQ(drawText(5, 5, ""), 0);
    // Nothing resets the counters here, so the test relies on the fixture starting with none
    // counted.
    EXPECT_EQ(headless::presentCount(), 0);
}

// Text cut at the screen's edges: the clip table in screen_test.cpp.

TEST_F(ScreenTest, ControlBytesDrawTheirGlyphs) {
    ASSERT_EQ(drawText(10, 10, "\r"), 0);
    EXPECT_TRUE(cellShows(10, 10, Glyph{0x3F, 0x33, 0x3F, 0x30, 0x30, 0x70, 0xF0, 0xE0}, white, black));
    ASSERT_EQ(drawText(10, 30, "\nA"), 0);  // byte 10 draws its glyph and starts no new line
    EXPECT_TRUE(cellShows(10, 30, glyphOf(10), white, black));
    EXPECT_TRUE(cellShows(18, 30, glyphOf('A'), white, black));
    // Had byte 10 broken the line, the A would stand here, eight pixels lower.
    EXPECT_TRUE(visibleAreaIs(10, 38, 40, 50, black));
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 32; ++b) s += static_cast<char>(b);
        for (int b = 127; b < 256; ++b) s += static_cast<char>(b);
        return s;
    }();
    // The 32 + 129 = 161 bytes go out in pieces of 80, the full width of the screen, so the last
    // piece is a single byte. Starts 0, 80 and 160 divided by 8 give y 100, 110 and 120, the same
    // rows the check below gets from i / 80 * 10.
    for (std::size_t start = 0; start < all.size(); start += 80) {
        ASSERT_EQ(drawText(0, 100 + static_cast<double>(start) / 8, all.substr(start, 80)), 0);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int x = static_cast<int>(i % 80) * 8;
        const int y = 100 + static_cast<int>(i / 80) * 10;
        ASSERT_TRUE(cellShows(x, y, glyphOf(static_cast<unsigned char>(all[i])), white, black))
            << "byte " << int(static_cast<unsigned char>(all[i]));
    }
}

TEST_F(ScreenTest, BlendedText) {
    ASSERT_EQ(fillBox(0, 0, 639, 479, white), 0);
    ASSERT_EQ(drawText(5, 5, "A", 0x80000000), 0);
    // Black at alpha 128 over white leaves 255 - 128 = 127, or 0x7F, in each channel. The top byte
    // of a blended pixel is left out of the comparison.
    EXPECT_TRUE(cellShows(5, 5, glyphOf('A'), 0x7F7F7F, white, 0, 8, 0, 8, true));
    ASSERT_EQ(drawText(5, 20, "S", 0x8CFFFF00), 0);  // yellow at 140 over white: 255, 255, 115
    EXPECT_TRUE(cellShows(5, 20, glyphOf('S'), 0xFFFF73, white, 0, 8, 0, 8, true));
}

TEST_F(ScreenTest, TextWithoutAlphaPrimitivesIsWrittenExactly) {
    reopen(fullScreen);
    ASSERT_EQ(fillBox(0, 0, 639, 479, white), 0);
    ASSERT_EQ(drawText(5, 5, "A", 0x80000000), 0);
    // After reopening in this mode nothing is blended: the colour lands as given, top byte 0x80
    // included, so the comparison is on the whole pixel.
    EXPECT_TRUE(cellShows(5, 5, glyphOf('A'), 0x80000000, white));
}

// --- printLine ---

TEST(PrintLineWithoutScreen, GoesToStandardOutput) {
    // With a screen open, printLine would draw instead of writing to standard output.
    closeScreen();
    ::testing::internal::CaptureStdout();
    printLine("Can't locate game file!");
    // The explicit length carries the zero byte through, and the split literal keeps the b from
    // being read as another hex digit.
    printLine(std::string_view("a\0\xFF" "b", 4));
    printLine("");
    // 23 characters and a line break, 4 bytes and a line break, then the break of the empty line:
    // 30 bytes. The length is needed because the text holds a zero byte.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("Can't locate game file!\na\0\xFF" "b\n\n", 30));
}

TEST_F(ScreenTest, PrintLineOnTheScreenIsWhiteOnBlackCells) {
    const Colour paper = 0xFF336699;
    ASSERT_EQ(fillBox(0, 0, 639, 479, paper), 0);
    headless::resetCounters();
    ::testing::internal::CaptureStdout();
    std::string line;
    // Bytes 33 to 122 are all different, so a skipped or repeated cell would show.
    for (int i = 0; i < 90; ++i) line += static_cast<char>(33 + i);
    printLine(line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(gridCellShows(0, i, static_cast<unsigned char>(line[i])));
    }
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(gridCellShows(1, i, static_cast<unsigned char>(line[80 + i])));
    }
    EXPECT_TRUE(visibleAreaIs(80, 8, 639, 15, paper));  // the rest of row 1
    EXPECT_TRUE(visibleAreaIs(0, 16, 639, 479, paper));
    // Both rows of the wrapped line reach the screen in one present, covering y 0 to 15.
    EXPECT_EQ(headless::presentCount(), 1);
    EXPECT_EQ(headless::lastPresentFirst(), 0);
    EXPECT_EQ(headless::lastPresentLast(), 15);

    printLine("next");  // after the line break: row 2, column 0
    EXPECT_TRUE(gridRowShows(2, "next", paper));
}

TEST_F(ScreenTest, PrintLineEmptyTakesARow) {
    printLine("one");
    printLine("");
    printLine("three");
    EXPECT_TRUE(gridRowShows(0, "one"));
    EXPECT_TRUE(visibleAreaIs(0, 8, 639, 15, black));
    EXPECT_TRUE(gridRowShows(2, "three"));
}

// The 80th character already moves the position to row 1, and the end of the line moves it on to
// row 2. A line of 79 would leave no gap.
TEST_F(ScreenTest, PrintLineOfExactlyEightyLeavesTheNextRowEmpty) {
    printLine(std::string(80, 'x'));
    printLine("after");
    EXPECT_TRUE(gridRowShows(0, std::string(80, 'x')));
    EXPECT_TRUE(visibleAreaIs(0, 8, 639, 15, black));
    EXPECT_TRUE(gridRowShows(2, "after"));
}

std::string numberedLine(int n) { return "line " + std::to_string(100 + n).substr(1); }

TEST_F(ScreenTest, PrintLinePastTheLastRowScrollsUpOneRow) {
    for (int n = 0; n < 60; ++n) printLine(numberedLine(n));
    // The 60th line fills the last row without scrolling; the scroll waits until there is
    // something more to print.
    EXPECT_TRUE(gridRowShows(0, numberedLine(0)));
    EXPECT_TRUE(gridRowShows(59, numberedLine(59)));
    printLine(numberedLine(60));
    for (int row = 0; row < 60; ++row) {
        ASSERT_TRUE(gridRowShows(row, numberedLine(row + 1))) << "text row " << row;
    }
    printLine(numberedLine(61));
    EXPECT_TRUE(gridRowShows(0, numberedLine(2)));
    EXPECT_TRUE(gridRowShows(58, numberedLine(60)));
    EXPECT_TRUE(gridRowShows(59, numberedLine(61)));
}

// The first 59 lines fill rows 0 to 58. The long line puts 80 characters in row 59, and its last
// 10 force a scroll in the middle of the line, so its halves end up in rows 58 and 59.
TEST_F(ScreenTest, PrintLineWrappingPastTheLastRowScrollsToo) {
    for (int n = 0; n < 59; ++n) printLine(numberedLine(n));
    std::string line;
    // Since 80 % 26 is 2, the wrapped part starts with c, not a, and cannot be mistaken for the
    // line's beginning.
    for (int i = 0; i < 90; ++i) line += static_cast<char>('a' + i % 26);
    printLine(line);  // starts in row 59, wraps past it
    EXPECT_TRUE(gridRowShows(57, numberedLine(58)));
    EXPECT_TRUE(gridRowShows(58, line.substr(0, 80)));
    EXPECT_TRUE(gridRowShows(59, line.substr(80)));
    printLine("end");
    EXPECT_TRUE(gridRowShows(58, line.substr(80)));
    EXPECT_TRUE(gridRowShows(59, "end"));
}

}  // namespace
}  // namespace brask::test
