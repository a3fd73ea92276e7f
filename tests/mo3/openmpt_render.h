// Test support: loads module bytes with libopenmpt and renders them, the way the game's audio
// plays the tune, so tests judge what a listener would hear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct openmpt_module;

namespace brask::test {

constexpr int renderRate = 48000;  // frames per second of every rendering below

class RenderedModule {
public:
    // Loads the bytes; loaded() tells whether libopenmpt accepted them.
    explicit RenderedModule(const std::vector<std::uint8_t>& bytes);
    ~RenderedModule();
    RenderedModule(const RenderedModule&) = delete;
    RenderedModule& operator=(const RenderedModule&) = delete;

    bool loaded() const { return module_ != nullptr; }
    std::string type() const;
    std::string title() const;
    double duration() const;
    int channels() const;

    // Renders the next `seconds` of mono audio (fewer frames at the song's end).
    std::vector<float> renderMono(double seconds);
    // Renders `seconds`, noting after each 10 ms block which channels had a non-zero level.
    std::vector<bool> channelsHeard(double seconds);
    void loopForever();

private:
    openmpt_module* module_ = nullptr;
};

// Root mean square of frames [begin, end).
double rms(const std::vector<float>& audio, std::size_t begin, std::size_t end);

// Frequency in Hz from the rising zero crossings in frames [begin, end), interpolated between
// frames; 0 when fewer than two crossings lie in the range.
double risingCrossingFrequency(const std::vector<float>& audio, std::size_t begin, std::size_t end);

}  // namespace brask::test
