// Run-length encoded files (compression 1 with 8 bits, 2 with 4 bits): runs, absolute mode and its
// word padding, end of line, end of bitmap, delta; runs that leave the picture or the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"

namespace brask {
namespace {

using test::BmpFields;
using test::Bytes;
using test::Target;

// Index i has the colour 0xFF000000 + i * 0x10101 + 0x40, so that every index is told apart.
Colour indexColour(unsigned i) { return 0xFF000040u + i * 0x10101u; }

struct RleCase {
    const char* name;
    int bits;  // 8: compression 1, 4: compression 2
    int width, height;
    Bytes data;
    int result;
    // The expected target, top row first: a hex digit is the index written there, "." a pixel that
    // keeps the target's fill.
    std::vector<std::string> picture;
    int targetWidth = 0, targetHeight = 0;  // 0: the picture's size
};

class RunLength : public ::testing::TestWithParam<RleCase> {};

TEST_P(RunLength, DecodesByTheRules) {
    const RleCase& c = GetParam();
    BmpFields fields;
    fields.bitCount = static_cast<std::uint32_t>(c.bits);
    fields.compression = c.bits == 8 ? 1 : 2;
    fields.width = c.width;
    fields.height = c.height;
    for (unsigned i = 0; i < (1u << c.bits); ++i) fields.palette.push_back(indexColour(i) & 0xFFFFFF);
    fields.pixels = c.data;
    const int tw = c.targetWidth != 0 ? c.targetWidth : c.width;
    const int th = c.targetHeight != 0 ? c.targetHeight : c.height;
    Target target(tw, th);
    EXPECT_EQ(decodeBitmap(test::buildBmp(fields), target.view()), c.result);
    ASSERT_EQ(c.picture.size(), static_cast<std::size_t>(th));
    EXPECT_TRUE(test::areaMatches(target, tw, th, [&c](int x, int y) {
        const char k = c.picture[y][x];
        return k == '.' ? Target::fill : indexColour(static_cast<unsigned>(std::stoi(std::string(1, k), nullptr, 16)));
    }));
    EXPECT_TRUE(target.gapsUntouched());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLength,
    ::testing::Values(
        // The first stored row is the picture's bottom row.
        RleCase{"rle8_runs_lines_end", 8, 4, 3, {3, 1, 0, 0, 2, 2, 1, 3, 0, 0, 4, 5, 0, 1}, 0, {"5555", "223.", "111."}},
        RleCase{"rle8_absolute_odd_count_is_padded", 8, 4, 3, {0, 3, 7, 8, 9, 0, 1, 10, 0, 1}, 0, {"....", "....", "789a"}},
        RleCase{"rle8_absolute_even_count", 8, 4, 2, {0, 4, 1, 2, 3, 4, 0, 1}, 0, {"....", "1234"}},
        // Delta: right 2 and up 1 from (1, bottom row).
        RleCase{"rle8_delta", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, 0, {"....", "...2", "1..."}},
        RleCase{"rle8_delta_to_the_top_edge_then_end", 8, 4, 3, {1, 1, 0, 2, 0, 3, 0, 1}, 0, {"....", "....", "1..."}},
        RleCase{"rle8_end_of_line_after_the_last_row", 8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0, 0, 1}, 0, {"22", "11"}},
        // Pictures larger than the target are cut: only the rows and columns inside are written.
        RleCase{"rle8_cut_to_target", 8, 4, 3, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1}, 0, {"33", "22"}, 2, 2},
        // Leaving the picture or the data: 3, with what was written before kept.
        RleCase{"rle8_run_past_the_row", 8, 4, 2, {2, 1, 3, 2, 0, 1}, 3, {"....", "11.."}},
        RleCase{"rle8_absolute_past_the_row", 8, 4, 2, {2, 1, 0, 3, 4, 5, 6, 0, 0, 1}, 3, {"....", "11.."}},
        RleCase{"rle8_delta_past_the_right_edge", 8, 4, 2, {1, 1, 0, 2, 4, 0, 0, 1}, 3, {"....", "1..."}},
        RleCase{"rle8_delta_past_the_top", 8, 4, 2, {1, 1, 0, 2, 0, 3, 0, 1}, 3, {"....", "1..."}},
        RleCase{"rle8_run_above_the_top", 8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0, 1, 3, 0, 1}, 3, {"22", "11"}},
        RleCase{"rle8_end_of_line_above_the_top", 8, 2, 1, {2, 1, 0, 0, 0, 0, 0, 1}, 3, {"11"}},
        RleCase{"rle8_data_ends_without_end_of_bitmap", 8, 4, 2, {4, 1, 0, 0}, 3, {"....", "1111"}},
        RleCase{"rle8_data_ends_inside_absolute", 8, 5, 1, {0, 5, 1, 2}, 3, {"12..."}},
        RleCase{"rle8_data_ends_inside_delta", 8, 4, 1, {1, 1, 0, 2, 1}, 3, {"1..."}},
        RleCase{"rle8_data_ends_inside_a_pair", 8, 4, 1, {1, 1, 0}, 3, {"1..."}},
        RleCase{"rle8_empty_data", 8, 4, 1, {}, 3, {"...."}},
        // 4 bits: a run alternates the byte's two nibbles, high first; absolute nibbles pad to a word.
        RleCase{"rle4_run_alternates_nibbles", 4, 5, 1, {5, 0x12, 0, 1}, 0, {"12121"}},
        RleCase{"rle4_absolute_three_nibbles", 4, 5, 1, {0, 3, 0x34, 0x50, 2, 0x67, 0, 1}, 0, {"34567"}},
        RleCase{"rle4_absolute_five_nibbles_padded", 4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, 0, {"12345"}},
        RleCase{"rle4_delta_and_lines", 4, 3, 2, {1, 0xA0, 0, 2, 1, 1, 1, 0xB0, 0, 1}, 0, {"..b", "a.."}},
        RleCase{"rle4_run_past_the_row", 4, 5, 1, {2, 0x12, 4, 0x33, 0, 1}, 3, {"12..."}},
        RleCase{"rle4_data_ends_inside_absolute", 4, 5, 1, {0, 5, 0x12}, 3, {"12..."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brask
