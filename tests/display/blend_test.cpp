// The blend of fillBox: the listed cases through the screen, and the fast per-pixel form against the
// literal rule over every colour channel, screen channel and alpha.
#include <gtest/gtest.h>

#include "tests/display/display_test_support.h"
#include "display/screen_internal.h"

namespace brask::test {
namespace {

struct BlendCase {
    Colour colour;
    Colour background;
    Colour expectedRgb;
};

class BlendTest : public ScreenTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, BoxOverBackgroundGivesExpectedChannels) {
    const BlendCase c = GetParam();
    ASSERT_EQ(fillBox(0, 0, 639, 479, c.background), 0);
    ASSERT_EQ(fillBox(10, 20, 18, 28, c.colour), 0);
    EXPECT_TRUE(visibleRgbIs(10, 20, c.expectedRgb)) << "colour " << hex(c.colour) << " over " << hex(c.background);
    EXPECT_TRUE(visibleRgbIs(18, 28, c.expectedRgb)) << "colour " << hex(c.colour) << " over " << hex(c.background);
    EXPECT_TRUE(visibleIs(9, 20, c.background)) << "left of the box";
    EXPECT_TRUE(visibleIs(19, 28, c.background)) << "right of the box";
}

constexpr Colour white = 0xFFFFFFFF;
constexpr Colour black = 0xFF000000;

INSTANTIATE_TEST_SUITE_P(
    ListedCases, BlendTest,
    ::testing::Values(BlendCase{0x80000000, white, 0x7F7F7F},   // black at 128 over white: 127, 127, 127
                      BlendCase{0x80000000, black, 0x000000},   // over black it stays black
                      BlendCase{0x800000FF, black, 0x00007F},   // blue at 128 over black: 0, 0, 127
                      BlendCase{0x8CFFFF00, black, 0x8B8B00},   // yellow at 140 over black: 139, 139, 0
                      BlendCase{0x8CFFFF00, white, 0xFFFF73},   // ... over white: 255, 255, 115
                      BlendCase{0xC8000000, white, 0x373737},   // black at 200 over white: 55, 55, 55
                      BlendCase{0xFEFFFFFF, black, 0xFDFDFD},   // white at 254 over black: 253, not 254
                      BlendCase{0x01FFFFFF, black, 0x000000},   // white at 1 over black: still black
                      BlendCase{0x00FFFFFF, black, 0x000000},   // alpha 0: invisible
                      BlendCase{0x80FF0000, 0xFF00FF00, 0x7F7F00}));  // channels apart: 127, 127, 0

TEST_F(ScreenTest, AlphaTwoFiftyFiveIsWrittenExactlyAllFourBytes) {
    ASSERT_EQ(fillBox(0, 0, 639, 479, white), 0);
    ASSERT_EQ(fillBox(3, 3, 4, 4, 0xFF123456), 0);
    EXPECT_TRUE(visibleIs(3, 3, 0xFF123456));
    EXPECT_TRUE(visibleIs(4, 4, 0xFF123456));
}

TEST_F(ScreenTest, WithoutAlphaPrimitivesEveryColourIsWrittenExactly) {
    reopen(fullScreen);
    ASSERT_EQ(fillBox(0, 0, 639, 479, white), 0);
    ASSERT_EQ(fillBox(3, 3, 4, 4, 0x80123456), 0);
    EXPECT_TRUE(visibleIs(3, 3, 0x80123456));
    ASSERT_EQ(fillBox(6, 6, 6, 6, 0x00ABCDEF), 0);
    EXPECT_TRUE(visibleIs(6, 6, 0x00ABCDEF));
}

TEST(BlendRule, RoundsTowardsMinusInfinity) {
    EXPECT_EQ(detail::blendChannelRule(0, 255, 128), 127);    // 255 + floor(-127.5) = 255 - 128
    EXPECT_EQ(detail::blendChannelRule(255, 0, 128), 127);    // floor(127.5)
    EXPECT_EQ(detail::blendChannelRule(255, 0, 254), 253);    // floor(253.00...)
    EXPECT_EQ(detail::blendChannelRule(0, 255, 200), 55);     // 255 + floor(-199.2...)
    EXPECT_EQ(detail::blendChannelRule(0, 1, 1), 0);          // 1 + floor(-1 / 256) = 0
    EXPECT_EQ(detail::blendChannelRule(1, 0, 1), 0);          // floor(1 / 256) = 0
    EXPECT_EQ(detail::blendChannelRule(37, 37, 254), 37);
}

Colour grey(int v, int alpha) {
    return (static_cast<Colour>(alpha) << 24) | (static_cast<Colour>(v) << 16) | (static_cast<Colour>(v) << 8) |
           static_cast<Colour>(v);
}

Colour rgb(int r, int g, int b, int alpha) {
    return (static_cast<Colour>(alpha) << 24) | (static_cast<Colour>(r) << 16) | (static_cast<Colour>(g) << 8) |
           static_cast<Colour>(b);
}

// Every s, d and a, in every channel, and with the neighbouring channels at the other extreme so that a
// carry from one channel into the next would show.
TEST(BlendRule, FastFormEqualsTheRuleForEveryInput) {
    long long mismatches = 0;
    for (int a = 0; a <= 254; ++a) {
        for (int s = 0; s <= 255; ++s) {
            const detail::Blender same(grey(s, a));
            const detail::Blender crossed(rgb(s, 255 - s, s, a));
            for (int d = 0; d <= 255; ++d) {
                const int want = detail::blendChannelRule(s, d, a);
                const Colour under = grey(d, d);  // the pixel's own alpha byte must come through unchanged
                const Colour got = same.over(under);
                const Colour wantPixel = rgb(want, want, want, d);
                const Colour crossedUnder = rgb(d, 255 - d, d, 0x5A);
                const Colour crossedGot = crossed.over(crossedUnder);
                const Colour crossedWant =
                    rgb(want, detail::blendChannelRule(255 - s, 255 - d, a), want, 0x5A);
                if (got != wantPixel || crossedGot != crossedWant) {
                    if (++mismatches <= 5) {
                        ADD_FAILURE() << "s " << s << ", d " << d << ", a " << a << ": expected " << hex(wantPixel)
                                      << " / " << hex(crossedWant) << ", actual " << hex(got) << " / "
                                      << hex(crossedGot);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The same over every input, but through fillBox itself, whose loop the compiler may vectorise: row s
// holds every screen channel d across it (x mod 256), and a one-row box of channel s blends over it.
TEST_F(ScreenTest, FillBoxBlendsEveryInputByTheRule) {
    auto under = createImage(640, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int d = x % 256;
            under->row(y)[x] = rgb(d, 255 - d, d, 0xFF);
        }
    }
    long long mismatches = 0;
    for (int a = 0; a <= 254; ++a) {
        lockScreen();
        ASSERT_EQ(putImage(0, 0, under.get(), PutMode::opaque), 0);
        for (int s = 0; s <= 255; ++s) {
            ASSERT_EQ(fillBox(0, s, 639, s, rgb(s, 255 - s, s, a)), 0);
        }
        unlockScreen(-1, -1);
        for (int s = 0; s <= 255; ++s) {
            for (int x = 0; x < 640; ++x) {
                const int d = x % 256;
                const int outer = detail::blendChannelRule(s, d, a);
                const Colour want = rgb(outer, detail::blendChannelRule(255 - s, 255 - d, a), outer, 0);
                const auto result = visibleRgbIs(x, s, want);
                if (!result && ++mismatches <= 5) {
                    ADD_FAILURE() << result.message() << " (s " << s << ", d " << d << ", a " << a << ")";
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(BlendRule, ResultLiesBetweenColourAndPixel) {
    for (int a = 0; a <= 254; ++a) {
        for (int s = 0; s <= 255; s += 5) {
            for (int d = 0; d <= 255; d += 3) {
                const int r = detail::blendChannelRule(s, d, a);
                ASSERT_GE(r, std::min(s, d)) << "s " << s << ", d " << d << ", a " << a;
                ASSERT_LE(r, std::max(s, d)) << "s " << s << ", d " << d << ", a " << a;
            }
        }
    }
}

}  // namespace
}  // namespace brask::test
