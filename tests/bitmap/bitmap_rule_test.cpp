// The channel scaling rule, and the fast row loops held against the exact per-pixel rule over every
// input where that is feasible: all 65,536 values of 16-bit pixels, all 16,777,216 values of 24-bit
// pixels, every index of every packed depth, and every value of each 8-bit channel of 32-bit pixels.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "display/bitmap_format.h"
#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"

namespace brask {
namespace {

using bitmap::BitmapLayout;
using bitmap::convertPixelValue;
using bitmap::makeChannelMask;
using bitmap::scaleChannel;
using test::BmpFields;
using test::Bytes;
using test::Target;
using test::buildBmp;
using test::hex;
using test::packRows;

// For n bits the channel is shifted up to fill the byte and its own highest bits are added in the
// space left below. With 5 bits, 16 gives 128 + 4 = 132 and 31 gives 248 + 7 = 255, so zero stays
// zero and a full channel reaches 255.
TEST(ChannelScaling, MatchesTheWrittenFormsOfTheRule) {
    for (std::uint32_t c = 0; c < 32; ++c) {
        EXPECT_EQ(scaleChannel(c, 5), c * 8 + c / 4) << "5 bits, c = " << c;
    }
    for (std::uint32_t c = 0; c < 64; ++c) {
        EXPECT_EQ(scaleChannel(c, 6), c * 4 + c / 16) << "6 bits, c = " << c;
    }
    for (std::uint32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(scaleChannel(c, 8), c) << "8 bits, c = " << c;
    }
}

// Below 4 bits the channel is only shifted up and the low bits stay zero, so a full 2-bit channel
// gives 0xC0 and not 0xFF. From 4 bits the repeated bits fill the byte: 9 gives 0x90 + 9 = 0x99.
// Above 8 bits just the top eight count: 512 of 10 bits is 512 >> 2 = 0x80.
TEST(ChannelScaling, NarrowAndWideChannels) {
    struct Case {
        std::uint32_t c;
        int n;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {1, 1, 0x80},  {3, 2, 0xC0},        {2, 2, 0x80},         {7, 3, 0xE0},       {5, 3, 0xA0},
        {15, 4, 0xFF}, {9, 4, 0x99},        {127, 7, 0xFF},       {0x41, 7, 0x83},    {1023, 10, 0xFF},
        {512, 10, 0x80}, {0xFFFF, 16, 0xFF}, {0x1234, 16, 0x12}, {0xFFFFFFFFu, 32, 0xFF}, {0x80000000u, 32, 0x80},
        {0, 5, 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(scaleChannel(k.c, k.n), k.expected) << "c = " << k.c << ", n = " << k.n;
    }
}

// The shift is the position of the lowest set bit and the width runs up to the highest one, holes
// included. 0x00F0F000 has bits 12 to 15 and 20 to 23, so it spans 12 bits and its field keeps the
// hole as 0xF0F. An empty mask gives zero for all three.
TEST(ChannelScaling, MaskGeometry) {
    struct Case {
        std::uint32_t mask;
        int shift, width;
        std::uint32_t field;
    };
    const Case cases[] = {
        {0x7C00, 10, 5, 0x1F}, {0x07E0, 5, 6, 0x3F},      {0xFF000000u, 24, 8, 0xFF},
        {0x00F0F000, 12, 12, 0xF0F}, {0xFFFFFFFFu, 0, 32, 0xFFFFFFFFu}, {0x80000000u, 31, 1, 1}, {0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        const bitmap::ChannelMask m = makeChannelMask(k.mask);
        EXPECT_EQ(m.shift, k.shift) << hex(k.mask);
        EXPECT_EQ(m.width, k.width) << hex(k.mask);
        EXPECT_EQ(m.field, k.field) << hex(k.mask);
    }
}

// Decodes `file` into a target of its size and compares every pixel with the exact rule applied to
// the value `valueAt(x, y)` that the file stores there.
template <typename ValueAt>
::testing::AssertionResult matchesRule(const Bytes& file, int width, int height, ValueAt valueAt) {
    // The headers are parsed here just to get the format for the exact rule; decodeBitmap gets the
    // whole file and is judged by its pixels alone.
    BitmapLayout layout;
    if (bitmap::parseBitmapHeader(file, layout) != bitmapLoaded) {
        return ::testing::AssertionFailure() << "headers refused";
    }
    Target target(width, height);
    const int result = decodeBitmap(file, target.view());
    if (result != bitmapLoaded) return ::testing::AssertionFailure() << "result " << result;
    long wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = valueAt(x, y);
            const Colour want = convertPixelValue(v, layout.format);
            const Colour got = target.at(x, y);
            // The count goes up on a mismatch alone, because && skips the right side for equal
            // colours, and the text is built for the first one only. A decoder that is wrong
            // everywhere thus still gives a short message.
            if (want != got && wrong++ == 0) {
                first = "value " + hex(v) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                        "): expected " + hex(want) + ", actual " + hex(got);
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

// A top-down file of `width` x `height` pixels whose pixel (x, y) stores valueAt(x, y).
template <typename ValueAt>
Bytes valueFile(BmpFields fields, int width, int height, int storedBits, ValueAt valueAt) {
    // The fields come in by value, so a caller can reuse one set for several sizes, as the index
    // test does for its widths.
    fields.width = width;
    // A negative height marks the rows as stored top first. That keeps y the same in valueAt, in
    // the file and in the target; with a positive height the comparison would meet the rows in
    // reverse order.
    fields.height = -height;
    std::vector<std::vector<std::uint32_t>> rows(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) rows[y].push_back(valueAt(x, y));
    }
    // The stored size is passed apart from fields.bitCount because the two can differ: the
    // bitcount_12 case packs its pixels into 16 bits and bitcount_28 into 32.
    fields.pixels = packRows(rows, storedBits);
    return buildBmp(fields);
}

// One pixel format to test. The masks are in the order red, green, blue and, where there is a
// fourth, alpha; an empty list leaves the format to its default masks. The name becomes part of
// the test's name, so it must be unique in its suite and hold only letters, digits and
// underscores.
struct MaskCase {
    const char* name;
    std::uint32_t bitCount;
    std::uint32_t compression;
    std::uint32_t headerSize;
    std::vector<std::uint32_t> masks;
};

BmpFields maskSpec(const MaskCase& c) {
    BmpFields fields;
    fields.bitCount = c.bitCount;
    fields.compression = c.compression;
    fields.headerSize = c.headerSize;
    // A header of 52 bytes or more has room for the masks within itself, while after a 40-byte
    // header they follow as separate 32-bit values. With no masks the loop adds nothing, which is
    // right for compression 0.
    if (c.headerSize >= 52) {
        fields.headerMasks = c.masks;
    } else {
        for (std::uint32_t m : c.masks) test::put32(fields.afterHeader, m);
    }
    return fields;
}

class Every16BitValue : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Every16BitValue, FollowsTheRule) {
    // Each value occurs exactly once in the 256 x 256 picture, from 0 at (0, 0) to 65535 at (255,
    // 255).
    const auto value = [](int x, int y) { return static_cast<std::uint32_t>(y * 256 + x); };
    EXPECT_TRUE(matchesRule(valueFile(maskSpec(GetParam()), 256, 256, 16, value), 256, 256, value));
}

// The uneven masks take in channels of 1, 2, 3, 10 and 16 bits as well as empty ones. In
// m_beyond_16_bits the red mask lies wholly above the stored value. The bitcount_12 case also
// meets values with the top four bits set, since all 16 stored bits are run through.
INSTANTIATE_TEST_SUITE_P(
    Masks, Every16BitValue,
    ::testing::Values(MaskCase{"default_555", 16, 0, 40, {}}, MaskCase{"m565", 16, 3, 40, {0xF800, 0x07E0, 0x001F}},
                      MaskCase{"m4444_v5", 16, 3, 124, {0x0F00, 0x00F0, 0x000F, 0xF000}},
                      MaskCase{"m5551_v5", 16, 3, 124, {0x7C00, 0x03E0, 0x001F, 0x8000}},
                      MaskCase{"m231", 16, 3, 40, {0xC000, 0x3800, 0x0400}},
                      MaskCase{"m3_10_3", 16, 3, 40, {0xE000, 0x1FF8, 0x0007}},
                      MaskCase{"m16_red_only", 16, 3, 40, {0xFFFF, 0, 0}},
                      MaskCase{"m_beyond_16_bits", 16, 3, 40, {0xFF0000, 0xFF00, 0xFF}},
                      MaskCase{"bitcount_12", 12, 0, 40, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Every24BitValue, DefaultMasksFollowTheRule) {
    // 2^24 values in 16 files of 2^20; a width of 1021 leaves 1 to 3 pixels after the last group of
    // four on each row.
    constexpr int width = 1021;
    // The division rounds down to 1027 rows, which hold 1,048,567 pixels, nine short of 2^20; the
    // extra row brings in the rest. The pixels beyond 2^20 only repeat values that this chunk or
    // the next one covers anyway.
    constexpr int height = (1 << 20) / width + 1;
    for (std::uint32_t chunk = 0; chunk < 16; ++chunk) {
        const auto value = [chunk](int x, int y) {
            return (chunk << 20 | static_cast<std::uint32_t>(y * width + x)) & 0xFFFFFF;
        };
        ASSERT_TRUE(matchesRule(valueFile(BmpFields{}, width, height, 24, value), width, height, value))
            << "chunk " << chunk;
    }
}

TEST(Every24BitValue, EveryRowTailLength) {
    for (int width = 1; width <= 9; ++width) {
        // The multiplier is odd, so different pixels get different 24-bit values and a pixel taken
        // from the wrong place or row shows up. Three rows make the padding matter: at width 5 a
        // row has 15 bytes of pixels and one of padding before the next begins.
        const auto value = [width](int x, int y) { return static_cast<std::uint32_t>((y * width + x) * 0x9E3779u) & 0xFFFFFF; };
        EXPECT_TRUE(matchesRule(valueFile(BmpFields{}, width, 3, 24, value), width, 3, value)) << "width " << width;
    }
}

// Both forms of the 24-bit row with the default masks, called directly: every 24-bit value, and
// every row length up to 40 at every alignment of the source, with guards after the row.
using RowForm = void (*)(const std::uint8_t*, Colour*, std::int64_t);

// The plain form is always in the list and the others join it after their processor check, as
// calling them without it could stop the program on an unknown instruction. On a processor without
// them the tests pass having tried fewer forms.
std::vector<std::pair<const char*, RowForm>> rowForms() {
    std::vector<std::pair<const char*, RowForm>> forms{{"plain", bitmap::convert24DefaultRow}};
    if (bitmap::vectorRowsAvailable()) forms.emplace_back("ssse3", bitmap::convert24DefaultRowVector);
    if (bitmap::wideRowsAvailable()) forms.emplace_back("avx512", bitmap::convert24DefaultRowWide);
    return forms;
}

// Built by hand so that the row functions can be checked without any file or header. The masks
// must agree with the byte order the tests store: blue first, then green, then red.
bitmap::PixelFormat default24Format() {
    bitmap::PixelFormat format;
    format.red = makeChannelMask(0xFF0000);
    format.green = makeChannelMask(0xFF00);
    format.blue = makeChannelMask(0xFF);
    format.fixedAlpha = 255;
    return format;
}

TEST(Default24BitRows, BothFormsGiveTheRuleForEveryValue) {
    // Only the forms this processor has are called; the one that runs in the game is among them.
    const bitmap::PixelFormat format = default24Format();
    // 2^24 is a whole multiple of this, so 16 rounds cover every value once and base + i never
    // passes 0xFFFFFF.
    constexpr std::int64_t chunk = 1 << 20;
    std::vector<std::uint8_t> bytes(chunk * 3);
    std::vector<Colour> out(chunk);
    for (const auto& [name, form] : rowForms()) {
        long wrong = 0;
        std::string first;
        for (std::uint32_t base = 0; base < (1u << 24); base += chunk) {
            for (std::int64_t i = 0; i < chunk; ++i) {
                const std::uint32_t v = base + static_cast<std::uint32_t>(i);
                // The lowest byte goes first, as in a file: 0x123456 is stored as 56 34 12.
                bytes[i * 3] = static_cast<std::uint8_t>(v);
                bytes[i * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
                bytes[i * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
            }
            // The output buffer is kept between rounds. A pixel the form skipped would still hold
            // the colour of a value 2^20 lower, and so fail the comparison.
            form(bytes.data(), out.data(), chunk);
            for (std::int64_t i = 0; i < chunk; ++i) {
                const std::uint32_t v = base + static_cast<std::uint32_t>(i);
                const Colour want = convertPixelValue(v, format);
                if (out[i] != want && wrong++ == 0) {
                    first = "value " + hex(v) + ": expected " + hex(want) + ", actual " + hex(out[i]);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << name << " form, first " << first;
    }
}

TEST(Default24BitRows, EveryLengthAndAlignmentStaysInsideTheRow) {
    const bitmap::PixelFormat format = default24Format();
    // The top byte is not 0xFF, so no opaque converted pixel can be mistaken for an untouched
    // guard.
    constexpr Colour guard = 0x12345678;
    for (const auto& [name, form] : rowForms()) {
        for (int offset = 0; offset < 4; ++offset) {
            // Count 0 is included: the form must then read and write nothing, and with offset 0
            // the source vector is empty.
            for (std::int64_t count = 0; count <= 40; ++count) {
                // The source is exactly offset + 3 * count bytes, so a read past the row's end is
                // a read past the vector (and caught by the address sanitizer build).
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(offset + 3 * count));
                // As 37 is odd and there are at most 3 + 120 = 123 bytes, no two bytes of a source
                // are equal, so a pixel read from a shifted position gets another colour.
                for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + count);
                // Four guards follow the row, enough to catch a form that stores a full group of
                // four for a shorter tail. With count 5, out[5] to out[8] must stay as they were.
                std::vector<Colour> out(static_cast<std::size_t>(count) + 4, guard);
                form(bytes.data() + offset, out.data(), count);
                for (std::int64_t x = 0; x < count; ++x) {
                    const std::uint8_t* p = bytes.data() + offset + 3 * x;
                    const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
                    ASSERT_EQ(out[x], convertPixelValue(v, format))
                        << name << ", offset " << offset << ", count " << count << ", pixel " << x;
                }
                for (std::size_t x = static_cast<std::size_t>(count); x < out.size(); ++x) {
                    ASSERT_EQ(out[x], guard) << name << " wrote past the row, count " << count;
                }
            }
        }
    }
}

// 24- and 32-bit values: every value of each byte, with the other bytes from a fixed pseudo-random stream,
// plus a million pseudo-random values.
class EveryChannelByte : public ::testing::TestWithParam<MaskCase> {};

TEST_P(EveryChannelByte, FollowsTheRule) {
    std::vector<std::uint32_t> values;
    // The seed is fixed and the standard defines this generator's output, so a failure comes back
    // with the same values on each run.
    std::mt19937 random(12345);
    for (int byte = 0; byte < 4; ++byte) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            for (int k = 0; k < 4; ++k) {
                // Clearing the tested byte first lets b stand there unchanged: for byte 1 and b =
                // 0x80 the value has 0x80 in bits 8 to 15 and random bits elsewhere.
                const std::uint32_t others = random() & ~(0xFFu << (8 * byte));
                values.push_back(others | b << (8 * byte));
            }
        }
    }
    while (values.size() < (1u << 20)) values.push_back(random());
    // Rounds the bit count up to whole bytes: 28 becomes 35 / 8 * 8 = 32, and 24 stays 24.
    const int storedBits = static_cast<int>((GetParam().bitCount + 7) / 8 * 8);
    // Values are cut to what the file can store, or the expected colour would come from bits that
    // were never written. The test also keeps the shift below 32, where it would be undefined.
    if (storedBits < 32) {
        for (std::uint32_t& v : values) v &= (1u << storedBits) - 1;
    }
    constexpr int width = 1023;
    // Rounding down keeps every index inside the vector. 1025 rows of 1023 use all but the last
    // value, which is a random one; the 4096 values that step through each byte stand at the front
    // and are all used.
    const int height = static_cast<int>(values.size() / width);
    const auto value = [&values](int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; };
    EXPECT_TRUE(matchesRule(valueFile(maskSpec(GetParam()), width, height, storedBits, value), width, height, value));
}

// Beside the usual byte-wide masks there are a 7-bit alpha, channels of 10 and 18 bits that cross
// byte borders, and 24-bit pixels with red in the lowest byte, which the default row loop would
// get wrong.
INSTANTIATE_TEST_SUITE_P(
    Masks, EveryChannelByte,
    ::testing::Values(MaskCase{"default_with_alpha", 32, 0, 40, {}},
                      MaskCase{"bitfields_no_alpha", 32, 3, 40, {0xFF0000, 0xFF00, 0xFF}},
                      MaskCase{"v5_default_alpha", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                      MaskCase{"v5_odd_alpha", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0x7F000000}},
                      MaskCase{"xbgr", 32, 3, 124, {0xFF, 0xFF00, 0xFF0000, 0}},
                      MaskCase{"m1010102", 32, 3, 124, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
                      MaskCase{"m_7_18_7", 32, 3, 40, {0xFE000000, 0x01FFFF80, 0x7F}},
                      MaskCase{"bitcount_24_bitfields", 24, 3, 40, {0xFF, 0xFF00, 0xFF0000}},
                      MaskCase{"bitcount_28", 28, 0, 40, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Packed and byte indexes: every index at every position of a byte, for widths that end anywhere
// inside a byte. The colour of index i is distinct for every i.
class IndexedRows : public ::testing::TestWithParam<int> {};

TEST_P(IndexedRows, UnpackFromTheHighestBitsDown) {
    const int bits = GetParam();
    const std::uint32_t entries = 1u << bits;
    BmpFields fields;
    fields.bitCount = static_cast<std::uint32_t>(bits);
    // The low byte is 3 * i modulo 256, which differs for every index up to 255. Index 0 gets
    // 0x5A0000 and not black, so a pixel left at zero is not taken for it.
    for (std::uint32_t i = 0; i < entries; ++i) fields.palette.push_back(0x010203 * i ^ 0x5A0000);
    const std::vector<std::uint32_t> palette = fields.palette;
    for (int width = 1; width <= 19; ++width) {
        const int height = static_cast<int>(entries) + 3;
        const auto index = [width, entries](int x, int y) {
            // Along a row the index moves by 7, which is odd and so passes through all entries
            // before repeating. The step from row to row depends on the width, so the columns meet
            // different indexes: with 16 entries and width 4, column 0 holds 0, 5, 10, 15, 4.
            return static_cast<std::uint32_t>(x * 7 + y * (width + 1)) % entries;
        };
        Target target(width, height);
        ASSERT_EQ(decodeBitmap(valueFile(fields, width, height, bits, index), target.view()), bitmapLoaded);
        EXPECT_TRUE(test::areaMatches(target, width, height,
                                         [&](int x, int y) { return 0xFF000000u | palette[index(x, y)]; }))
            << bits << " bits, width " << width;
        // A row may end inside a byte: at 1 bit and width 3, five bits of its first byte belong to
        // no pixel. Unpacking whole bytes into the target would write past the row's last column.
        EXPECT_TRUE(target.gapsUntouched()) << bits << " bits, width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, IndexedRows, ::testing::Values(1, 2, 4, 8));

}  // namespace
}  // namespace brask
