// libFuzzer entry for the audio layer's opening of an Ogg Vorbis sound from bytes, as it opens an
// event sound: any bytes either give no voice or a voice that decodes and mixes to its end (or
// for a bounded number of blocks) with finite samples, through the same ring the worker gives it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/frame_ring.h"
#include "audio/sound_voice.h"

namespace {

constexpr std::size_t blockFrames = 1024;
constexpr int mostBlocks = 64;  // 1.5 s of output: a longer sound is cut there

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brask::audio::SoundVoice;
    std::unique_ptr<SoundVoice> voice = SoundVoice::fromBytes(std::vector<std::uint8_t>(data, data + size));
    if (!voice) return 0;
    // One ring for every input, as the worker reuses its rings.
    static std::unique_ptr<brask::audio::FrameRing> ring;
    if (!ring) ring = std::make_unique<brask::audio::FrameRing>(SoundVoice::ringFrames);
    ring->reset();
    voice->attachRing(std::move(ring));
    static std::vector<float> mix(2 * blockFrames);
    for (int i = 0; i < mostBlocks; ++i) {
        if (voice->wantsMore() || !voice->primed()) voice->decode();
        std::fill(mix.begin(), mix.end(), 0.0f);
        const bool more = voice->mixInto(mix.data(), blockFrames);
        for (float sample : mix) require(std::isfinite(sample));
        if (!more) break;
    }
    ring = voice->detachRing();
    return 0;
}
