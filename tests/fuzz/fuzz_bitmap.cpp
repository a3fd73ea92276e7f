// libFuzzer entry for the BMP decoder: every input is decoded into a small target and into a
// 640 x 480 one, each with a guard gap after every row that must stay untouched. Built only with
// -DBRASK_FUZZ=ON and clang (address and undefined-behaviour sanitizers on).
// The targets are not cleared between inputs: only the guard gaps matter, and clearing 1.2 MB per
// input would cost more than most decodes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "display/display.h"

namespace {

constexpr brask::Colour fill = 0xFFFF00FF;
constexpr int gap = 2;

struct GuardedTarget {
    int width, height;
    std::vector<brask::Colour> pixels;
    GuardedTarget(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w + gap) * h, fill) {}
    brask::PixelTarget view() { return {pixels.data(), width, height, width + gap}; }
    void checkGaps() const {
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < width + gap; ++x) {
                if (pixels[static_cast<std::size_t>(y) * (width + gap) + x] != fill) std::abort();
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GuardedTarget small(7, 5);
    static GuardedTarget full(640, 480);
    const std::span<const std::uint8_t> file(data, size);
    for (GuardedTarget* target : {&small, &full}) {
        const int result = brask::decodeBitmap(file, target->view());
        if (result != brask::bitmapLoaded && result != brask::bitmapUnreadable) std::abort();
        target->checkGaps();
    }
    return 0;
}
