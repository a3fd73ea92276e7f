// paint's rounding of a light to a shade: its own form against std::lround, the rule it stands in
// for, on the halves, their neighbours and a sweep over the range a shade comes from.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/paint/paint.h"

namespace {

using brask::paint::roundHalfAway;

TEST(PaintRounding, HalvesAndTheirNeighboursRoundAsTheLibraryDoes) {
    for (int whole = 0; whole <= 40; ++whole) {
        const double half = whole + 0.5;
        for (double x : {double(whole), half, std::nextafter(half, 0.0), std::nextafter(half, 100.0),
                         std::nextafter(double(whole), 100.0), whole + 0.49999999999999994}) {
            EXPECT_EQ(roundHalfAway(x), std::lround(x)) << x;
        }
    }
    EXPECT_EQ(roundHalfAway(0.49999999999999994), 0);  // where floor(x + 0.5) would say 1
    EXPECT_EQ(roundHalfAway(2147483646.5), 2147483647);
}

TEST(PaintRounding, EveryLightOfAPaintingRoundsAsTheLibraryDoes) {
    // Shades come from (1 - light) * 15 with light in (0, 1]; a million lights from a fixed seed.
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> light(0.0, 1.0);
    for (int i = 0; i < 1000000; ++i) {
        const double x = (1.0 - light(random)) * (brask::paint::shades - 1);
        ASSERT_EQ(roundHalfAway(x), std::lround(x)) << x;
    }
}

}  // namespace
