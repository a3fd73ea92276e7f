// The plain parts of the mixer: the float-to-16-bit rule and the ring the worker and the device
// thread share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "audio/frame_ring.h"
#include "audio/pcm.h"

namespace brask::audio {
namespace {

struct PcmCase {
    float value;
    int expected;
};

TEST(PcmRule, ClipsScalesAndRoundsToNearestEven) {
    const float inf = std::numeric_limits<float>::infinity();
    const PcmCase cases[] = {
        {0.0f, 0},         {-0.0f, 0},
        {1.0f, 32767},     {-1.0f, -32767},        // full scale, never -32768
        {1.5f, 32767},     {-1.5f, -32767},        // clipped, not wrapped round
        {inf, 32767},      {-inf, -32767},
        {std::nanf(""), 0},                        // a broken sum is silence
        {0.5f, 16384},     {-0.5f, -16384},        // 16383.5: the tie goes to the even neighbour
        {1.5f / 32767, 2}, {2.5f / 32767, 2},      // ties at 1.5 and 2.5 both go to 2
        {1.0f / 65534, 0},                         // 0.5 goes to 0
        {100.4f / 32767, 100}, {-100.6f / 32767, -101},
    };
    for (const PcmCase& c : cases) {
        EXPECT_EQ(toPcm16(c.value), c.expected) << "value " << c.value;
    }
}

// One producer and one consumer thread push two million frames through a small ring in chunks of
// random size; every frame carries its own number on both sides, so the consumer sees at once a
// frame lost, repeated, torn or out of order.
TEST(FrameRing, CarriesEveryFrameInOrderBetweenTwoThreads) {
    constexpr std::size_t totalFrames = 2'000'000;
    FrameRing ring(1024);
    std::thread producer([&] {
        std::mt19937 random(1);
        std::vector<float> chunk;
        std::size_t next = 0;
        while (next < totalFrames) {
            std::size_t want = std::min<std::size_t>(random() % 700 + 1, totalFrames - next);
            std::size_t count = std::min(want, ring.writable());
            chunk.resize(count * 2);
            for (std::size_t i = 0; i < count; ++i) {
                chunk[2 * i] = static_cast<float>(next + i);
                chunk[2 * i + 1] = -static_cast<float>(next + i);
            }
            ring.write(chunk.data(), count);
            next += count;
            if (count == 0) std::this_thread::yield();
        }
    });
    std::mt19937 random(2);
    std::vector<float> mix;
    std::size_t expected = 0;
    std::size_t firstWrong = totalFrames;
    float wrongLeft = 0, wrongRight = 0;
    while (expected < totalFrames) {
        std::size_t count = std::min<std::size_t>(random() % 900 + 1, ring.readable());
        if (count == 0) {
            std::this_thread::yield();
            continue;
        }
        mix.assign(count * 2, 0.0f);
        ring.addInto(mix.data(), count);
        for (std::size_t i = 0; i < count && firstWrong == totalFrames; ++i) {
            if (mix[2 * i] != static_cast<float>(expected + i) || mix[2 * i + 1] != -static_cast<float>(expected + i)) {
                firstWrong = expected + i;
                wrongLeft = mix[2 * i];
                wrongRight = mix[2 * i + 1];
            }
        }
        expected += count;
    }
    producer.join();
    EXPECT_EQ(firstWrong, totalFrames) << "frame " << firstWrong << " arrived as (" << wrongLeft << ", "
                                   << wrongRight << ")";
    EXPECT_EQ(ring.readable(), 0u);
    EXPECT_EQ(ring.writable(), ring.capacity());
}

}  // namespace
}  // namespace brask::audio
