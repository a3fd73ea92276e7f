// The pure rules of the X11 layer: pixel layouts and their conversion, checked against the written
// rule over every colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/x11/x11_pixels.h"

namespace brask::x11 {
namespace {

struct LayoutCase {
    const char* name;
    PixelLayout layout;
};

const std::vector<LayoutCase> convertedLayouts = {
    {"16-bit 565", {0xF800, 0x07E0, 0x001F, 16}},
    {"16-bit 555", {0x7C00, 0x03E0, 0x001F, 16}},
    {"24-bit packed", {0xFF0000, 0x00FF00, 0x0000FF, 24}},
    {"32-bit BGR", {0x0000FF, 0x00FF00, 0xFF0000, 32}},
    {"32-bit 10-10-10", {0x3FF00000, 0x000FFC00, 0x000003FF, 32}},
};

TEST(PixelLayout, FrameBufferLayoutIsOnlyThe32BitRgbOne) {
    EXPECT_TRUE(isFrameBufferLayout({0xFF0000, 0xFF00, 0xFF, 32}));
    EXPECT_FALSE(isFrameBufferLayout({0xFF0000, 0xFF00, 0xFF, 24}));
    for (const LayoutCase& c : convertedLayouts) EXPECT_FALSE(isFrameBufferLayout(c.layout)) << c.name;
}

TEST(PixelLayout, SupportedLayouts) {
    for (const LayoutCase& c : convertedLayouts) EXPECT_TRUE(isSupportedLayout(c.layout)) << c.name;
    EXPECT_TRUE(isSupportedLayout({0xFF0000, 0xFF00, 0xFF, 32}));
    const std::vector<LayoutCase> refused = {
        {"8 bits per pixel", {0xE0, 0x1C, 0x03, 8}},
        {"no green", {0xF800, 0, 0x1F, 16}},
        {"mask with a hole", {0xF900, 0x07E0, 0x001F, 16}},
        {"mask past the pixel", {0x1F0000, 0x07E0, 0x001F, 16}},
    };
    for (const LayoutCase& c : refused) EXPECT_FALSE(isSupportedLayout(c.layout)) << c.name;
}

TEST(PixelRule, ChannelExamples) {
    EXPECT_EQ(channelRule(0xFF, 0xF800), 0xF800u);
    EXPECT_EQ(channelRule(0x80, 0x07E0), 0x0400u);  // 6 bits: 0x80 >> 2 = 32, at shift 5
    EXPECT_EQ(channelRule(0x07, 0x001F), 0u);
    EXPECT_EQ(channelRule(0x08, 0x001F), 1u);
    EXPECT_EQ(channelRule(0xFF, 0x3FF00000), 0x3FF00000u);
    EXPECT_EQ(channelRule(0x80, 0x3FF), 0x202u);  // 10 bits: 0x80 then its top two bits
    EXPECT_EQ(pixelRule(0xFFFF8040, {0xF800, 0x07E0, 0x001F, 16}), 0xFC08u);
}

// The table form must give the rule's value for every colour, whatever the alpha byte.
TEST(PixelConverter, TablesMatchTheRuleForEveryColour) {
    for (const LayoutCase& c : convertedLayouts) {
        PixelConverter converter(c.layout);
        ASSERT_FALSE(converter.copies()) << c.name;
        int mismatches = 0;
        for (Colour rgb = 0; rgb <= 0xFFFFFF && mismatches < 5; ++rgb) {
            const Colour colour = rgb | ((rgb * 37u) & 0xFF) << 24;
            const unsigned long expected = pixelRule(colour, c.layout);
            if (converter.pixel(colour) != expected) {
                ++mismatches;
                ADD_FAILURE() << c.name << ": colour 0x" << std::hex << colour << " expected 0x" << expected
                              << " actual 0x" << converter.pixel(colour);
            }
        }
    }
}

// The frame buffer's own layout is copied: every colour's channels land where the rule puts them.
TEST(PixelConverter, CopiedRowsMatchTheRuleForEveryColour) {
    const PixelLayout layout{0xFF0000, 0xFF00, 0xFF, 32};
    PixelConverter converter(layout);
    ASSERT_TRUE(converter.copies());
    std::vector<Colour> row(4096);
    std::vector<std::uint32_t> converted(row.size());
    int mismatches = 0;
    for (Colour start = 0; start <= 0xFFFFFF && mismatches < 5; start += static_cast<Colour>(row.size())) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = (start + static_cast<Colour>(i)) | 0xA5000000u;
        converter.convertRow(row.data(), reinterpret_cast<std::uint8_t*>(converted.data()), static_cast<int>(row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const unsigned long shown = converted[i] & 0xFFFFFF;
            if (shown != pixelRule(row[i], layout)) {
                ++mismatches;
                ADD_FAILURE() << "colour 0x" << std::hex << row[i] << " expected 0x" << pixelRule(row[i], layout)
                              << " actual 0x" << shown;
            }
        }
    }
}

// Rows of the narrower layouts: each pixel's bytes in host order, packed without gaps.
TEST(PixelConverter, RowsPackPixelsInHostOrder) {
    const std::vector<Colour> row = {0xFF000000, 0xFFFFFFFF, 0x00123456, 0xFFFF8040, 0x7F0000FF};
    for (const LayoutCase& c : convertedLayouts) {
        PixelConverter converter(c.layout);
        const int bytes = c.layout.bitsPerPixel / 8;
        std::vector<std::uint8_t> converted(row.size() * bytes + 1, 0xEE);
        converter.convertRow(row.data(), converted.data(), static_cast<int>(row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const unsigned long expected = pixelRule(row[i], c.layout);
            unsigned long actual = 0;
            for (int b = bytes - 1; b >= 0; --b) actual = actual << 8 | converted[i * bytes + b];
            EXPECT_EQ(actual, expected) << c.name << " pixel " << i;
        }
        EXPECT_EQ(converted.back(), 0xEE) << c.name << ": wrote past the row";
    }
}

}  // namespace
}  // namespace brask::x11
