// Samples synthesised in code: a few classic waves and noise, shaped by a linear attack and an
// exponential fall.
#include <algorithm>
#include <cmath>

#include "tools/mo3/mo3.h"

namespace brask::mo3 {

namespace {

// A Voice is checked, then turned into frames one by one: a wave or noise value, times the
// envelope's level, times the amplitude, rounded into signed 8 bits. The two Sample builders wrap
// this, one adding a loop of whole cycles at a steady level, the other leaving the sample to play
// once. The noise generator lives inside a single call, so nothing carries over between samples.
constexpr int maxFrames = 131070;
constexpr int maxCycleFrames = 65536;

// One cycle of a periodic wave, -1..1, at phase 0 <= phase < 1. The waves start at a zero
// crossing or an edge so that a loop of whole cycles joins without a click.
double waveValue(Waveform wave, double phase) {
    switch (wave) {
        case Waveform::square:
            return phase < 0.5 ? 1.0 : -1.0;
        case Waveform::triangle:
            if (phase < 0.25) return 4 * phase;
            if (phase < 0.75) return 2 - 4 * phase;
            return 4 * phase - 4;
        case Waveform::saw:
            // Rises from 0 towards 1, jumps to -1 at half the cycle and climbs back to 0, so the
            // edge falls inside the cycle and not where a loop joins.
            return phase < 0.5 ? 2 * phase : 2 * phase - 2;
        case Waveform::noise:
            // synthesise takes noise from NoiseSource and does not come here for it.
            break;
    }
    return 0.0;
}

// A fixed linear congruential sequence, so that the same seed always gives the same noise.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        // Uses the top byte, since the low bits of such a sequence repeat after short periods;
        // 0..255 maps to -1..1. The 32-bit state wraps by design.
        return static_cast<double>(state_ >> 24) / 127.5 - 1.0;
    }

private:
    std::uint32_t state_;
};

double envelopeLevel(const Voice& voice, int frame) {
    if (frame < voice.attackFrames) return static_cast<double>(frame) / voice.attackFrames;
    if (voice.halfLifeFrames <= 0) return 1.0;
    // With an attack of 16 and a half-life of 500, frame 16 is at full level and frame 516 at
    // half.
    return std::exp2(-(frame - voice.attackFrames) / voice.halfLifeFrames);
}

void checkVoice(const Voice& voice) {
    if (voice.frames < 1 || voice.frames > maxFrames) throw std::invalid_argument("voice length out of range");
    if (voice.cycleFrames < 2 || voice.cycleFrames > maxCycleFrames) {
        throw std::invalid_argument("voice cycle length out of range");
    }
    if (voice.amplitude < 1 || voice.amplitude > 127) throw std::invalid_argument("voice amplitude out of range");
    if (voice.attackFrames < 0 || voice.attackFrames > voice.frames) {
        throw std::invalid_argument("voice attack out of range");
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(voice.halfLifeFrames >= 0)) throw std::invalid_argument("voice half-life negative");
}

}  // namespace

std::vector<std::int8_t> synthesise(const Voice& voice) {
    checkVoice(voice);
    std::vector<std::int8_t> pcm(voice.frames);
    NoiseSource noise(voice.seed);
    // Cycles shorter than 32 would divide to 0 and break the remainder below, hence the minimum of
    // 1.
    const int holdFrames = std::max(1, voice.cycleFrames / 32);
    double noiseValue = 0;
    for (int frame = 0; frame < voice.frames; ++frame) {
        double value;
        if (voice.wave == Waveform::noise) {
            if (frame % holdFrames == 0) noiseValue = noise.next();
            value = noiseValue;
        } else {
            const double phase = static_cast<double>(frame % voice.cycleFrames) / voice.cycleFrames;
            value = waveValue(voice.wave, phase);
        }
        const double scaled = std::round(voice.amplitude * envelopeLevel(voice, frame) * value);
        pcm[frame] = static_cast<std::int8_t>(std::clamp(scaled, -127.0, 127.0));
    }
    return pcm;
}

Sample loopedTone(const std::string& name, Waveform wave, int cycleFrames, int cycles, int loopCycles,
                  int amplitude, int attackFrames) {
    if (cycles < 1 || loopCycles < 1 || loopCycles > cycles) {
        throw std::invalid_argument("looped tone needs 1 <= loopCycles <= cycles");
    }
    const int loopStart = (cycles - loopCycles) * cycleFrames;
    // A loop that included part of the rise would repeat it on every pass.
    if (attackFrames > loopStart) throw std::invalid_argument("looped tone's attack reaches into its loop");
    // The half-life stays at its default of 0, so the level is constant where the loop's end meets
    // its start.
    Voice voice;
    voice.wave = wave;
    voice.cycleFrames = cycleFrames;
    voice.frames = cycles * cycleFrames;
    voice.amplitude = amplitude;
    voice.attackFrames = attackFrames;
    Sample sample;
    sample.name = name;
    sample.pcm = synthesise(voice);
    sample.loop = Loop{static_cast<std::uint32_t>(loopStart), static_cast<std::uint32_t>(voice.frames)};
    return sample;
}

// The fall comes from the voice: with a half-life of 0 the sound keeps its level and simply stops
// at the last frame.
Sample decayingSound(const Voice& voice, const std::string& name) {
    Sample sample;
    sample.name = name;
    sample.pcm = synthesise(voice);
    return sample;
}

}  // namespace brask::mo3
