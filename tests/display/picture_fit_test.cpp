// The full-screen picture rule: where the picture goes on each monitor size, which monitor is
// chosen, and the client-side scaler that draws it there.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "display/picture_fit.h"

namespace brask {
namespace {

struct FitCase {
    int monitorWidth, monitorHeight;
    int factor;  // 0: smooth
    PixelRect picture;
};

TEST(PictureFit, EveryMonitorSizeInTheTable) {
    const FitCase cases[] = {
        {640, 480, 1, {0, 0, 640, 480}},
        {800, 600, 1, {80, 60, 640, 480}},        // 120 rows empty: a fifth, crisp
        {1024, 768, 0, {0, 0, 1024, 768}},        // 1 x would leave 288 of 768 empty
        {1280, 1024, 2, {0, 32, 1280, 960}},
        {1366, 768, 0, {171, 0, 1024, 768}},
        {1920, 1080, 2, {320, 60, 1280, 960}},
        {2560, 1440, 3, {320, 0, 1920, 1440}},
        {3840, 2160, 4, {640, 120, 2560, 1920}},
        {1080, 1920, 0, {0, 555, 1080, 810}},     // portrait: the width limits the 4:3 picture
        {1280, 720, 1, {320, 120, 640, 480}},     // 1 x leaves exactly a third: still crisp
        {1280, 721, 0, {159, 0, 961, 721}},       // 1 x would leave 241 of 721: just over
        {320, 240, 0, {0, 0, 320, 240}},          // smaller than the picture: shrunk smoothly
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.monitorWidth << " x " << c.monitorHeight);
        const PictureFit fit = fitPicture(640, 480, c.monitorWidth, c.monitorHeight);
        EXPECT_EQ(fit.factor, c.factor);
        EXPECT_EQ(fit.smooth, c.factor == 0);
        EXPECT_EQ(fit.picture.x, c.picture.x);
        EXPECT_EQ(fit.picture.y, c.picture.y);
        EXPECT_EQ(fit.picture.width, c.picture.width);
        EXPECT_EQ(fit.picture.height, c.picture.height);
        // The bars: what is left on each side, never negative, split evenly (odd pixel right/below).
        const int right = c.monitorWidth - fit.picture.x - fit.picture.width;
        const int bottom = c.monitorHeight - fit.picture.y - fit.picture.height;
        EXPECT_GE(fit.picture.x, 0);
        EXPECT_GE(fit.picture.y, 0);
        EXPECT_TRUE(right == fit.picture.x || right == fit.picture.x + 1) << right;
        EXPECT_TRUE(bottom == fit.picture.y || bottom == fit.picture.y + 1) << bottom;
    }
}

TEST(PictureFit, NonPositiveSizesGiveAnEmptyPicture) {
    for (const auto& sizes : {std::vector<int>{0, 480, 1920, 1080}, {640, 480, 0, 1080},
                              {640, -1, 1920, 1080}, {640, 480, 1920, -5}}) {
        const PictureFit fit = fitPicture(sizes[0], sizes[1], sizes[2], sizes[3]);
        EXPECT_EQ(fit.picture.width, 0);
        EXPECT_EQ(fit.picture.height, 0);
    }
}

TEST(ChooseMonitor, TheMonitorHoldingMostOfTheWindow) {
    const std::vector<PixelRect> sideBySide = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    const std::vector<PixelRect> secondFirst = {{1920, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    struct Case {
        const std::vector<PixelRect>* monitors;
        PixelRect window;
        std::size_t expected;
    } cases[] = {
        {&sideBySide, {640, 300, 640, 480}, 0},
        {&sideBySide, {2500, 300, 640, 480}, 1},
        {&sideBySide, {1800, 300, 640, 480}, 1},   // straddles: 120 columns left, 520 right
        {&sideBySide, {1600, 300, 640, 480}, 0},   // 320 each side: the first of equals
        {&sideBySide, {0, 0, 0, 0}, 0},            // not shown yet
        {&sideBySide, {-5000, -5000, 640, 480}, 0},  // off every monitor
        {&secondFirst, {100, 100, 640, 480}, 1},
        {&secondFirst, {0, 0, 0, 0}, 0},           // the first monitor listed, wherever it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "," << c.window.y);
        EXPECT_EQ(chooseMonitor(*c.monitors, c.window), c.expected);
    }
    EXPECT_EQ(chooseMonitor({}, PixelRect{0, 0, 640, 480}), 0u);
}

constexpr std::uint32_t sentinel = 0xDEADBEEF;

// A buffer of sentinels whose data() starts on 64 bytes, so that a test chooses the alignment of
// a target by its offset into it.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size) : storage_(size + 16, sentinel), size_(size) {
        std::size_t skip = 0;
        while (reinterpret_cast<std::uintptr_t>(storage_.data() + skip) % 64 != 0) ++skip;
        data_ = storage_.data() + skip;
    }
    std::uint32_t* data() { return data_; }
    std::vector<std::uint32_t> contents() const { return {data_, data_ + size_}; }

private:
    std::vector<std::uint32_t> storage_;
    std::uint32_t* data_;
    std::size_t size_;
};

struct Target {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Target(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, sentinel) {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

std::vector<std::uint32_t> numberedPicture(int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = 0xAB000000u | std::uint32_t(y) << 12 | x;
    return pixels;
}

void scale(const std::vector<std::uint32_t>& picture, int width, int height, const PictureFit& fit,
           Target& target, int first, int last) {
    scalePictureRows(picture.data(), width * 4, width, height, fit, target.pixels.data(),
                     target.width * 4, first, last);
}

TEST(ScalePictureRows, WholeFactorMakesSolidSquaresOfTheChangedRowsOnly) {
    const int width = 40, height = 30;
    const auto picture = numberedPicture(width, height);
    for (int factor : {1, 2, 3, 4}) {
        SCOPED_TRACE(factor);
        const PictureFit fit{{0, 0, width * factor, height * factor}, factor, false};
        Target target(width * factor, height * factor);
        scale(picture, width, height, fit, target, 5, 9);
        for (int y = 0; y < target.height; ++y) {
            const int row = y / factor;
            for (int x = 0; x < target.width; ++x) {
                const std::uint32_t expected = row >= 5 && row <= 9
                                                   ? picture[row * width + x / factor] & 0xFFFFFF
                                                   : sentinel;
                ASSERT_EQ(target.at(x, y), expected) << x << "," << y;
            }
        }
        const RowSpan span = scaledRows(fit, height, 5, 9);
        EXPECT_EQ(span.first, 5 * factor);
        EXPECT_EQ(span.last, 10 * factor - 1);
    }
}

// The streaming form of whole-factor scaling writes exactly what the rule writes, and nothing
// outside it, for every factor it takes, widths with and without a remainder of four pixels,
// padded pitches, targets on and off 16 bytes, and row spans at either end.
TEST(ScalePictureRows, StreamingStoresWriteWhatTheRuleWrites) {
    const int height = 5;
    int streamed = 0;
    for (int factor : {1, 2, 3, 4, 5}) {
        for (int width : {1, 2, 3, 4, 5, 7, 8, 13, 640}) {
            const auto picture = numberedPicture(width + 1, height);  // one pixel of padding a row
            const int sourcePitch = (width + 1) * 4;
            for (int offset : {0, 1, 2, 3}) {          // target start, in pixels past 16 bytes
                for (int padding : {0, 3, 4}) {        // target pitch past the scaled width, pixels
                    for (auto [first, last] : {std::pair{0, height - 1}, std::pair{0, 0}, std::pair{2, 3}, std::pair{4, 4}}) {
                        SCOPED_TRACE(::testing::Message() << "factor " << factor << ", width " << width << ", offset "
                                                          << offset << ", padding " << padding << ", rows " << first
                                                          << ".." << last);
                        const int pitchPixels = width * factor + padding;
                        const std::size_t size = std::size_t(pitchPixels) * height * factor + offset + 4;
                        AlignedBuffer byRule(size), streaming(size);
                        detail::scaleRowsByFactorRule(picture.data(), sourcePitch, width, factor, byRule.data() + offset,
                                                      pitchPixels * 4, first, last);
                        const bool applied = detail::scaleRowsByFactorStreaming(
                            picture.data(), sourcePitch, width, factor, streaming.data() + offset, pitchPixels * 4, first, last);
                        const bool aligned = offset == 0 && (pitchPixels * 4) % 16 == 0;
                        ASSERT_EQ(applied, aligned && factor >= 2 && factor <= 4);
                        if (!applied) {
                            ASSERT_EQ(streaming.contents(), std::vector<std::uint32_t>(size, sentinel));
                            continue;
                        }
                        ++streamed;
                        ASSERT_EQ(streaming.contents(), byRule.contents());
                    }
                }
            }
        }
    }
    EXPECT_GT(streamed, 100);
}

// A picture of flat-coloured quarters, fitted smoothly: inside each quarter the colour is exact,
// across the borders between quarters it is blended, and nothing outside the picture is written.
TEST(ScalePictureRows, SmoothFitKeepsFlatColoursExactAndBlendsTheirBorders) {
    const int width = 64, height = 48;
    const std::uint32_t colours[4] = {0x00FF0000, 0x000000FF, 0x0000FF00, 0x00FFFFFF};
    std::vector<std::uint32_t> picture(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[std::size_t(y) * width + x] = 0xFF000000 | colours[(y >= 24) * 2 + (x >= 32)];
    const PictureFit fit = fitPicture(width, height, 137, 77);
    ASSERT_TRUE(fit.smooth);
    Target target(fit.picture.width, fit.picture.height);
    scale(picture, width, height, fit, target, 0, height - 1);
    const int midX = fit.picture.width / 2, midY = fit.picture.height / 2;
    int blended = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const std::uint32_t pixel = target.at(x, y);
            ASSERT_NE(pixel, sentinel) << x << "," << y;
            const bool nearBorder = std::abs(x - midX) <= 2 || std::abs(y - midY) <= 2;
            if (!nearBorder) {
                ASSERT_EQ(pixel, colours[(y >= midY) * 2 + (x >= midX)]) << x << "," << y;
            } else if (pixel != colours[0] && pixel != colours[1] && pixel != colours[2] &&
                       pixel != colours[3]) {
                ++blended;
            }
        }
    }
    // Every column crosses the middle border and every row the other: blended pixels on each.
    EXPECT_GE(blended, target.width + target.height - 10);
}

// Rescaling only the rows scaledRows names after a change gives what a whole rescale gives:
// the span misses nothing the filter reaches, for enlarging and shrinking fits.
TEST(ScalePictureRows, ChangedRowSpanCoversEverythingTheFilterReaches) {
    const int width = 64, height = 48;
    for (const auto& monitor : {std::pair{137, 77}, {100, 200}, {80, 100}, {50, 30}}) {
        SCOPED_TRACE(monitor.first);
        const PictureFit fit = fitPicture(width, height, monitor.first, monitor.second);
        ASSERT_TRUE(fit.smooth);
        auto picture = numberedPicture(width, height);
        Target partial(fit.picture.width, fit.picture.height);
        scale(picture, width, height, fit, partial, 0, height - 1);
        for (int row : {0, 1, 17, 46, 47}) {
            for (int x = 0; x < width; ++x) picture[std::size_t(row) * width + x] ^= 0x00FFFFFF;
            scale(picture, width, height, fit, partial, row, row);
            Target whole(fit.picture.width, fit.picture.height);
            scale(picture, width, height, fit, whole, 0, height - 1);
            ASSERT_EQ(partial.pixels, whole.pixels) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace brask
