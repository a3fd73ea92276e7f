// The decoder on byte-built files: headers, depths, masks, alpha, cutting to the target, refusals.
#include <gtest/gtest.h>

#include <functional>

#include "display/bitmap_format.h"
#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"

namespace brask {
namespace {

using test::BmpFields;
using test::Bytes;
using test::Target;
using test::areaMatches;
using test::buildBmp;
using test::packRows;
using test::pixelIs;

using Rows = std::vector<std::vector<std::uint32_t>>;

int decode(const Bytes& file, Target& target) {
    return decodeBitmap(std::span<const std::uint8_t>(file), target.view());
}

// A 24-bit value that differs in every channel for every (x, y) of a 640 x 480 picture.
std::uint32_t pattern24(int x, int y) {
    return static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 8 |
           static_cast<std::uint32_t>((y * 3 + (x >> 8)) & 0xFF);
}

Rows patternRows(int width, int height, bool storeBottomUp) {
    Rows rows;
    for (int i = 0; i < height; ++i) {
        const int y = storeBottomUp ? height - 1 - i : i;
        std::vector<std::uint32_t> row;
        for (int x = 0; x < width; ++x) row.push_back(pattern24(x, y));
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapDecode, FullScreen24BitBottomUpLoadsExactly) {
    BmpFields fields;
    fields.width = 640;
    fields.height = 480;
    fields.pixels = packRows(patternRows(640, 480, true), 24);
    Target target(640, 480);
    ASSERT_EQ(decode(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 640, 480, [](int x, int y) { return 0xFF000000u | pattern24(x, y); }));
    EXPECT_TRUE(target.gapsUntouched());
}

TEST(BitmapDecode, TopDownFileStoresItsFirstRowAtTheTop) {
    BmpFields fields;
    fields.width = 37;
    fields.height = -23;
    fields.pixels = packRows(patternRows(37, 23, false), 24);
    Target target(64, 32);
    ASSERT_EQ(decode(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 37, 23, [](int x, int y) { return 0xFF000000u | pattern24(x, y); }));
    EXPECT_TRUE(areaMatches(target, 64 - 37, 32, [](int, int) { return Target::fill; }, 37, 0));
    EXPECT_TRUE(areaMatches(target, 37, 32 - 23, [](int, int) { return Target::fill; }, 0, 23));
}

TEST(BitmapDecode, ColourTableEntrySevenGivesItsColourAtFullAlpha) {
    BmpFields fields;
    fields.bitCount = 8;
    fields.width = 3;
    fields.height = 1;
    fields.palette.assign(256, 0);
    fields.palette[7] = 30u << 16 | 20u << 8 | 10u;  // red 30, green 20, blue 10
    fields.pixels = packRows({{7, 0, 7}}, 8);
    Target target(4, 1);
    ASSERT_EQ(decode(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFF1E140A));
    EXPECT_TRUE(pixelIs(target, 1, 0, 0xFF000000));
    EXPECT_TRUE(pixelIs(target, 2, 0, 0xFF1E140A));
    EXPECT_TRUE(pixelIs(target, 3, 0, Target::fill));
}

// Each stored value of one pixel, the bit count, the compression, the header and the masks, and what
// the pixel becomes.
struct ValueCase {
    const char* name;
    std::uint32_t bitCount;
    std::uint32_t compression;
    std::uint32_t headerSize;
    std::vector<std::uint32_t> masks;  // compression 3 only
    std::uint32_t stored;
    Colour expected;
};

class PixelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PixelValue, ConvertsByTheRulesOfItsDepth) {
    const ValueCase& c = GetParam();
    BmpFields fields;
    fields.headerSize = c.headerSize;
    fields.bitCount = c.bitCount;
    fields.compression = c.compression;
    if (c.compression == 3 && c.headerSize >= 52) {
        fields.headerMasks = c.masks;
    } else {
        for (std::uint32_t m : c.masks) test::put32(fields.afterHeader, m);
    }
    fields.pixels = packRows({{c.stored}}, static_cast<int>((c.bitCount + 7) / 8 * 8));
    Target target(1, 1);
    ASSERT_EQ(decode(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PixelValue,
    ::testing::Values(
        ValueCase{"rgb555_white", 16, 0, 40, {}, 0x7FFF, 0xFFFFFFFF},
        ValueCase{"rgb555_red", 16, 0, 40, {}, 0x7C00, 0xFFFF0000},
        ValueCase{"rgb555_ones", 16, 0, 40, {}, 0x0421, 0xFF080808},
        ValueCase{"rgb555_top_bit_ignored", 16, 0, 40, {}, 0x8000, 0xFF000000},
        ValueCase{"rgb565_fields", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0x0821, 0xFF080408},
        ValueCase{"rgb565_green_max", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0xFF00FF00},
        // 2-bit red: c << 6 only, since 2n < 8; 3-bit green: c << 5; 1-bit blue: c << 7.
        ValueCase{"rgb231_narrow_channels", 16, 3, 40, {0xC000, 0x3800, 0x0400}, 0xFC00, 0xFFC0E080},
        // 16 bits with alpha in its mask still gives alpha 255.
        ValueCase{"rgba4444_alpha_ignored", 16, 3, 124, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x1234, 0xFF223344},
        ValueCase{"rgb24_bytes", 24, 0, 40, {}, 0x123456, 0xFF123456},
        ValueCase{"rgb24_bitfields_swapped", 24, 3, 40, {0x0000FF, 0x00FF00, 0xFF0000}, 0x123456, 0xFF563412},
        ValueCase{"rgb32_alpha_kept", 32, 0, 40, {}, 0x80123456, 0x80123456},
        ValueCase{"rgb32_zero_alpha_kept", 32, 0, 40, {}, 0x00123456, 0x00123456},
        ValueCase{"rgb32_bitfields_40_no_alpha", 32, 3, 40, {0xFF0000, 0xFF00, 0xFF}, 0x80123456, 0x00123456},
        ValueCase{"rgb32_bitfields_v5_alpha", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80123456,
                  0x80123456},
        ValueCase{"rgb32_bitfields_v5_zero_alpha_mask", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0}, 0x80123456,
                  0x00123456},
        ValueCase{"rgb32_xbgr", 32, 3, 124, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 0x00563412, 0x00123456},
        // 10-bit channels shift down by 2; 2-bit alpha 3 gives 3 << 6.
        ValueCase{"rgba1010102", 32, 3, 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                  0xFFF003FF, 0xC0FF00FF},
        // A 52-byte header holds red, green and blue inside it; there is no alpha.
        ValueCase{"rgb32_header52", 32, 3, 52, {0xFF0000, 0xFF00, 0xFF}, 0xAA123456, 0x00123456},
        // A 56-byte header adds the alpha mask.
        ValueCase{"rgba32_header56", 32, 3, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0xAA123456, 0xAA123456},
        // A mask with holes counts every bit from its lowest to its highest set bit: red 0x00F0F000 is
        // 12 bits from bit 12, so 0xAFB becomes 0xA0B, and 0xA0 after the shift by 4.
        ValueCase{"mask_with_hole", 32, 3, 124, {0x00F0F000, 0x00000F00, 0x000000FF, 0}, 0x00AFB5C0,
                  0x00A055C0},
        // All-zero masks give zero channels.
        ValueCase{"zero_masks", 32, 3, 40, {0, 0, 0}, 0xFFFFFFFF, 0x00000000},
        // Odd bit counts take whole bytes and the masks of their byte width.
        ValueCase{"bitcount_12", 12, 0, 40, {}, 0x7C00, 0xFFFF0000},
        ValueCase{"bitcount_20", 20, 0, 40, {}, 0x0000FF, 0xFF0000FF},
        ValueCase{"bitcount_28", 28, 0, 40, {}, 0x7F00FF00, 0x7F00FF00}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

int decodeInto(const Bytes& file, Target& target) {
    return decodeBitmap(std::span<const std::uint8_t>(file), target.view());
}

// A 24-bit picture of w x h pixels whose pixel (x, y) is 0xFF000000 | x << 16 | y << 8 | 0x5A,
// stored bottom-up.
BmpFields gridPicture(int w, int h) {
    BmpFields fields;
    fields.width = w;
    fields.height = h;
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < w; ++x) row.push_back((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A);
        rows.push_back(row);
    }
    fields.pixels = packRows(rows, 24);
    return fields;
}

Colour gridColour(int x, int y) { return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A; }

TEST(BitmapDecode, SmallPictureFillsTheTopLeftAndLeavesTheRest) {
    Target target(640, 480);
    ASSERT_EQ(decodeInto(buildBmp(gridPicture(320, 200)), target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 320, 200, gridColour));
    EXPECT_TRUE(areaMatches(target, 320, 480, [](int, int) { return Target::fill; }, 320, 0));
    EXPECT_TRUE(areaMatches(target, 320, 280, [](int, int) { return Target::fill; }, 0, 200));
}

TEST(BitmapDecode, LargePictureIsCutToTheTarget) {
    Target target(640, 480);
    ASSERT_EQ(decodeInto(buildBmp(gridPicture(800, 600)), target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 640, 480, gridColour));
    EXPECT_TRUE(target.gapsUntouched());
}

TEST(BitmapDecode, FileCutInsideItsRowsKeepsTheRowsReadSoFar) {
    // 5 rows of 4 pixels (12 bytes each, no padding), stored bottom-up, cut in the middle of the
    // third stored row: picture rows 4 and 3 are in, rows 2 to 0 keep the fill.
    BmpFields fields = gridPicture(4, 5);
    Bytes file = buildBmp(fields);
    const std::size_t dataStart = file.size() - fields.pixels.size();
    file.resize(dataStart + 2 * 12 + 7);
    Target target(4, 5);
    ASSERT_EQ(decodeInto(file, target), bitmapUnreadable);
    EXPECT_TRUE(areaMatches(target, 4, 2, gridColour, 0, 3));
    EXPECT_TRUE(areaMatches(target, 4, 3, [](int, int) { return Target::fill; }));
}

TEST(BitmapDecode, LastRowWithoutItsPaddingIsComplete) {
    // 3 pixels of 24 bits: 9 bytes of pixels and 3 of padding per row; the file stops right after
    // the last row's pixels.
    BmpFields fields = gridPicture(3, 2);
    Bytes file = buildBmp(fields);
    file.resize(file.size() - 3);
    Target target(3, 2);
    ASSERT_EQ(decodeInto(file, target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 3, 2, gridColour));
}

TEST(BitmapDecode, DataOffsetBeyondTheFileWritesNothing) {
    BmpFields fields = gridPicture(4, 4);
    fields.dataOffset = 100000;
    Target target(4, 4);
    EXPECT_EQ(decodeInto(buildBmp(fields), target), bitmapUnreadable);
    EXPECT_TRUE(target.allFill());
}

TEST(BitmapDecode, DataOffsetIsFollowedWhenItLeavesAGap) {
    BmpFields fields;
    fields.width = 2;
    fields.height = 1;
    fields.afterHeader = Bytes(10, 0xEE);  // 10 junk bytes between header and pixels
    fields.pixels = packRows({{0x112233, 0x445566}}, 24);
    Bytes file = buildBmp(fields);
    Target target(2, 1);
    ASSERT_EQ(decodeInto(file, target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFF112233));
    EXPECT_TRUE(pixelIs(target, 1, 0, 0xFF445566));
}

// A data offset of 0 means: right after the header and its whole colour table (2^bits entries of 4
// bytes, or of 3 bytes with the 12-byte header).
struct ZeroOffsetCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t bitCount;
};

class ZeroDataOffset : public ::testing::TestWithParam<ZeroOffsetCase> {};

TEST_P(ZeroDataOffset, RowsFollowTheHeaderAndTable) {
    const ZeroOffsetCase& c = GetParam();
    BmpFields fields;
    fields.headerSize = c.headerSize;
    fields.bitCount = c.bitCount;
    fields.width = 2;
    fields.height = 1;
    fields.dataOffset = 0;
    std::vector<std::uint32_t> row;
    if (c.bitCount <= 8) {
        fields.palette.assign(1u << c.bitCount, 0x000000);
        fields.palette[1] = 0xABCDEF;
        row = {1, 0};
    } else {
        row = {0xABCDEF, 0x000000};
    }
    fields.pixels = packRows({row}, static_cast<int>(c.bitCount));
    Target target(2, 1);
    ASSERT_EQ(decodeInto(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFFABCDEF));
    EXPECT_TRUE(pixelIs(target, 1, 0, 0xFF000000));
}

INSTANTIATE_TEST_SUITE_P(Headers, ZeroDataOffset,
                         ::testing::Values(ZeroOffsetCase{"core_8", 12, 8}, ZeroOffsetCase{"core_1", 12, 1},
                                           ZeroOffsetCase{"info_4", 40, 4}, ZeroOffsetCase{"info_24", 40, 24},
                                           ZeroOffsetCase{"v5_2", 124, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every accepted header size reads its own fields; a header shorter than 20 bytes has no
// compression field, so whatever follows it is not taken for one.
class HeaderSize : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(HeaderSize, IsReadWithItsFields) {
    const std::uint32_t headerSize = GetParam();
    BmpFields fields;
    fields.headerSize = headerSize;
    fields.bitCount = 8;
    fields.width = 3;
    fields.height = 2;
    fields.palette.assign(256, 0);
    fields.palette[3] = 0x00FF00;
    fields.palette[9] = 0x123456;
    fields.pixels = packRows({{3, 9, 3}, {9, 3, 9}}, 8);
    Target target(3, 2);
    ASSERT_EQ(decodeInto(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(areaMatches(target, 3, 2, [](int x, int y) {
        return (x + y) % 2 == 0 ? Colour{0xFF123456} : Colour{0xFF00FF00};
    }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeaderSize, ::testing::Values(12u, 16u, 19u, 20u, 23u, 24u, 40u, 52u, 56u, 64u, 107u,
                                                              108u, 124u, 200u));

TEST(BitmapDecode, ShortHeaderHasNoCompressionField) {
    // A 16-byte header followed by bytes that would read as compression 1 in a longer header.
    BmpFields fields;
    fields.headerSize = 16;
    fields.bitCount = 24;
    fields.width = 1;
    fields.height = 1;
    fields.afterHeader = {1, 0, 0, 0};
    fields.pixels = packRows({{0x010203}}, 24);
    Bytes file = buildBmp(fields);
    Target target(1, 1);
    ASSERT_EQ(decodeInto(file, target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFF010203));
}

// Files the headers refuse: result 3 and the target untouched.
struct RefusedCase {
    const char* name;
    std::function<void(BmpFields&)> change;
    std::size_t cutTo = 0;  // when not 0, the file is cut to this many bytes
};

class RefusedHeader : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedHeader, GivesThreeAndLeavesTheTarget) {
    BmpFields fields;
    fields.width = 2;
    fields.height = 2;
    fields.bitCount = 24;
    fields.pixels = Bytes(64, 0x77);
    GetParam().change(fields);
    Bytes file = buildBmp(fields);
    if (GetParam().cutTo != 0) file.resize(GetParam().cutTo);
    Target target(4, 4);
    EXPECT_EQ(decodeInto(file, target), bitmapUnreadable);
    EXPECT_TRUE(target.allFill());
}

void none(BmpFields&) {}

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedHeader,
    ::testing::Values(
        RefusedCase{"signature_BA", [](BmpFields& s) { s.signature = "BA"; }},
        RefusedCase{"signature_MB", [](BmpFields& s) { s.signature = "MB"; }},
        RefusedCase{"header_0", [](BmpFields& s) { s.headerSize = 0; }},
        RefusedCase{"header_11", [](BmpFields& s) { s.headerSize = 11; }},
        RefusedCase{"header_13", [](BmpFields& s) { s.headerSize = 13; }},
        RefusedCase{"header_14", [](BmpFields& s) { s.headerSize = 14; }},
        RefusedCase{"header_15", [](BmpFields& s) { s.headerSize = 15; }},
        RefusedCase{"header_larger_than_file", [](BmpFields& s) { s.headerSize = 40; }, 40},
        RefusedCase{"planes_2", [](BmpFields& s) { s.planes = 2; }},
        RefusedCase{"width_0", [](BmpFields& s) { s.width = 0; }},
        RefusedCase{"width_negative", [](BmpFields& s) { s.width = -2; }},
        RefusedCase{"core_width_0", [](BmpFields& s) { s.headerSize = 12; s.width = 0; }},
        RefusedCase{"height_0", [](BmpFields& s) { s.height = 0; }},
        RefusedCase{"core_height_0", [](BmpFields& s) { s.headerSize = 12; s.height = 0; }},
        RefusedCase{"compression_4", [](BmpFields& s) { s.compression = 4; }},
        RefusedCase{"compression_huge", [](BmpFields& s) { s.compression = 0x80000001u; }},
        RefusedCase{"bitcount_0", [](BmpFields& s) { s.bitCount = 0; }},
        RefusedCase{"bitcount_3", [](BmpFields& s) { s.bitCount = 3; }},
        RefusedCase{"bitcount_5", [](BmpFields& s) { s.bitCount = 5; }},
        RefusedCase{"bitcount_6", [](BmpFields& s) { s.bitCount = 6; }},
        RefusedCase{"bitcount_7", [](BmpFields& s) { s.bitCount = 7; }},
        RefusedCase{"bitcount_33", [](BmpFields& s) { s.bitCount = 33; }},
        RefusedCase{"bitcount_64", [](BmpFields& s) { s.bitCount = 64; }},
        RefusedCase{"rle8_with_4_bits", [](BmpFields& s) { s.compression = 1; s.bitCount = 4; }},
        RefusedCase{"rle8_with_24_bits", [](BmpFields& s) { s.compression = 1; }},
        RefusedCase{"rle4_with_8_bits", [](BmpFields& s) { s.compression = 2; s.bitCount = 8; }},
        RefusedCase{"top_down_rle8", [](BmpFields& s) { s.compression = 1; s.bitCount = 8; s.height = -2; }},
        RefusedCase{"top_down_rle4", [](BmpFields& s) { s.compression = 2; s.bitCount = 4; s.height = -2; }},
        RefusedCase{"bitfields_with_8_bits", [](BmpFields& s) { s.compression = 3; s.bitCount = 8; }},
        RefusedCase{"bitfields_with_1_bit", [](BmpFields& s) { s.compression = 3; s.bitCount = 1; }},
        RefusedCase{"masks_missing", [](BmpFields& s) { s.compression = 3; s.pixels.clear(); }},
        RefusedCase{"masks_cut", [](BmpFields& s) { s.compression = 3; s.pixels.resize(11); }},
        RefusedCase{"v5_masks_cut", [](BmpFields& s) { s.headerSize = 124; s.compression = 3; }, 14 + 50},
        RefusedCase{"cut_in_file_header", none, 13},
        RefusedCase{"cut_in_header_size", none, 16},
        RefusedCase{"cut_in_fields", none, 14 + 22},
        RefusedCase{"empty", none, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that claims 3,000,000 x 2,000,000 pixels (and one that claims the widest rows there are)
// costs only its real bytes: the headers pass, the rows are missing, nothing is written.
struct HugeCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t bitCount;
};

class HugeDimensions : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeDimensions, EndsWithThreeAndNothingWritten) {
    const HugeCase& c = GetParam();
    BmpFields fields;
    fields.width = c.width;
    fields.height = c.height;
    fields.bitCount = c.bitCount;
    fields.pixels = Bytes(24576, 0x33);
    Target target(640, 480);
    EXPECT_EQ(decodeInto(buildBmp(fields), target), bitmapUnreadable);
    EXPECT_TRUE(target.allFill());
}

INSTANTIATE_TEST_SUITE_P(Claims, HugeDimensions,
                         ::testing::Values(HugeCase{"bottom_up_3M_by_2M", 3000000, 2000000, 24},
                                           HugeCase{"top_down_3M_by_2M", 3000000, -2000000, 24},
                                           HugeCase{"widest_32_bit", 0x7FFFFFFF, 0x7FFFFFFF, 32},
                                           HugeCase{"tallest_1_bit", 0x7FFFFFFF, -0x7FFFFFFF - 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapDecode, TopDownPictureTallerThanItsDataKeepsTheRowsThatAreThere) {
    // 640 pixels wide, claims 2,000,000 rows top-down, holds 3 rows: rows 0..2 are written.
    BmpFields fields;
    fields.width = 640;
    fields.height = -2000000;
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < 3; ++y) {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < 640; ++x) row.push_back((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x5A);
        rows.push_back(row);
    }
    fields.pixels = packRows(rows, 24);
    Target target(640, 480);
    EXPECT_EQ(decodeInto(buildBmp(fields), target), bitmapUnreadable);
    EXPECT_TRUE(areaMatches(target, 640, 3, gridColour));
    EXPECT_TRUE(areaMatches(target, 640, 477, [](int, int) { return Target::fill; }, 0, 3));
}

TEST(BitmapDecode, ColourTableReadsTwoToTheBitsEntriesWhateverTheHeaderSays) {
    // A 4-bit file whose table holds 2 entries before the pixels: indexes 2.. come from the bytes
    // that follow, the pixel data itself, as the table is always read at 16 entries.
    BmpFields fields;
    fields.bitCount = 4;
    fields.width = 8;
    fields.height = 1;
    fields.palette = {0x000001, 0x000002};
    fields.pixels = {0x01, 0x23, 0x45, 0x67};  // entry 2 is these 4 bytes: blue 1, green 0x23, red 0x45
    Target target(8, 1);
    ASSERT_EQ(decodeInto(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFF000001));
    EXPECT_TRUE(pixelIs(target, 1, 0, 0xFF000002));
    EXPECT_TRUE(pixelIs(target, 2, 0, 0xFF452301));
}

TEST(BitmapDecode, ColourTableEntriesPastTheFileEndAreBlack) {
    // An 8-bit 1 x 1 picture with 2 table entries: entries 2..255 lie past the end of the file.
    BmpFields fields;
    fields.bitCount = 8;
    fields.palette = {0x102030, 0x405060};
    fields.pixels = {1, 0, 0, 0};
    Target target(1, 1);
    ASSERT_EQ(decodeInto(buildBmp(fields), target), bitmapLoaded);
    EXPECT_TRUE(pixelIs(target, 0, 0, 0xFF405060));
}

TEST(BitmapDecode, UnusableTargetGivesOne) {
    const Bytes file = buildBmp(gridPicture(2, 2));
    Colour pixel = 0;
    EXPECT_EQ(decodeBitmap(file, PixelTarget{nullptr, 2, 2, 2}), bitmapNoTarget);
    EXPECT_EQ(decodeBitmap(file, PixelTarget{&pixel, 0, 1, 1}), bitmapNoTarget);
    EXPECT_EQ(decodeBitmap(file, PixelTarget{&pixel, 1, 0, 1}), bitmapNoTarget);
    EXPECT_EQ(decodeBitmap(file, PixelTarget{&pixel, 2, 1, 1}), bitmapNoTarget);
    EXPECT_EQ(pixel, 0u);
}

}  // namespace
}  // namespace brask
