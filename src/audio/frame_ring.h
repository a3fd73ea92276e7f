// A fixed ring of stereo float frames between exactly one producer thread (the decode worker) and
// one consumer thread (the audio device's thread). Neither side ever waits for the other: the
// producer writes only into free space, the consumer reads only what has been published.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brask::audio {

class FrameRing {
public:
    // `capacityFrames` must be a power of two.
    explicit FrameRing(std::size_t capacityFrames)
        : capacity_(capacityFrames), samples_(capacityFrames * 2) {}

    std::size_t capacity() const { return capacity_; }

    // Empties the ring for reuse; only while neither thread is using it.
    void reset() {
        written_.store(0, std::memory_order_relaxed);
        read_.store(0, std::memory_order_relaxed);
    }

    // Producer only: frames that can be written now.
    std::size_t writable() const {
        return capacity_ - static_cast<std::size_t>(written_.load(std::memory_order_relaxed) -
                                                     read_.load(std::memory_order_acquire));
    }

    // Producer only: copies `frames` interleaved stereo frames (at most writable()) and publishes them.
    void write(const float* stereo, std::size_t frames) {
        std::uint64_t start = written_.load(std::memory_order_relaxed);
        std::size_t offset = static_cast<std::size_t>(start & (capacity_ - 1));
        std::size_t first = std::min(frames, capacity_ - offset);
        std::copy(stereo, stereo + first * 2, samples_.begin() + offset * 2);
        std::copy(stereo + first * 2, stereo + frames * 2, samples_.begin());
        written_.store(start + frames, std::memory_order_release);
    }

    // Consumer only: frames published and not yet read.
    std::size_t readable() const {
        return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                        read_.load(std::memory_order_relaxed));
    }

    // Consumer only: adds `frames` frames (at most readable()) onto `mix` and frees their space.
    void addInto(float* mix, std::size_t frames) {
        std::uint64_t start = read_.load(std::memory_order_relaxed);
        std::size_t offset = static_cast<std::size_t>(start & (capacity_ - 1));
        std::size_t first = std::min(frames, capacity_ - offset);
        addRun(mix, samples_.data() + offset * 2, first * 2);
        addRun(mix + first * 2, samples_.data(), (frames - first) * 2);
        read_.store(start + frames, std::memory_order_release);
    }

private:
    static void addRun(float* mix, const float* from, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) mix[i] += from[i];
    }

    std::size_t capacity_;
    std::vector<float> samples_;
    std::atomic<std::uint64_t> written_{0};  // frames ever published; written by the producer
    std::atomic<std::uint64_t> read_{0};     // frames ever consumed; written by the consumer
};

}  // namespace brask::audio
