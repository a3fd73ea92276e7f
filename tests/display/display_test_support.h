// Shared by the display tests: a fixture with an open headless screen, and pixel checks whose failure
// messages give the position, the expected and the actual value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/display.h"
#include "display/headless/headless.h"
#include "tests/support/hex.h"

namespace brask::test {

// The pixel that the window shows at (x, y), compared on all four bytes or, with rgbOnly, on red, green
// and blue (what a window shows; a blend leaves the alpha byte free).
inline ::testing::AssertionResult visibleIs(int x, int y, Colour expected, bool rgbOnly = false) {
    const Colour mask = rgbOnly ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const Colour actual = headless::visiblePixel(x, y);
    if ((actual & mask) == (expected & mask)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected " << hex(expected & mask)
                                         << ", actual " << hex(actual & mask);
}

inline ::testing::AssertionResult visibleRgbIs(int x, int y, Colour expected) { return visibleIs(x, y, expected, true); }

// Every pixel of the box (x1, y1) .. (x2, y2), both corners inside, shows `expected`; the message names
// the first pixel that does not and how many do not.
inline ::testing::AssertionResult visibleAreaIs(int x1, int y1, int x2, int y2, Colour expected) {
    int wrong = 0;
    int firstX = 0, firstY = 0;
    Colour firstActual = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const Colour actual = headless::visiblePixel(x, y);
            if (actual != expected) {
                if (wrong++ == 0) {
                    firstX = x, firstY = y, firstActual = actual;
                }
            }
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " pixel(s) of (" << x1 << ", " << y1 << ") .. (" << x2 << ", " << y2
                                         << ") differ; first: pixel (" << firstX << ", " << firstY << "): expected "
                                         << hex(expected) << ", actual " << hex(firstActual);
}

// A screen 640 x 480 opened as the game opens it (full screen wanted, alpha-blended primitives), with the
// headless counters cleared after the open.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int gameFlags = fullScreen | alphaPrimitives;

    void SetUp() override { reopen(gameFlags); }
    void TearDown() override { closeScreen(); }

    void reopen(int flags) {
        ASSERT_EQ(openScreen(640, 480, 32, 2, flags, 0), 0);
        headless::resetCounters();
    }
};

}  // namespace brask::test
