// Recipes for the castle's sounds. Each starts and ends softly (a few milliseconds of fade) so
// that no click marks its edges.
#include "tools/sound/castle_sounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "game/castle_layout.h"

namespace brask::soundgen {

namespace {

constexpr int rate = 44100;
constexpr double twoPi = 2.0 * std::numbers::pi;

// A falling wail over a rumble: the floor gives way.
Sound fallSound() {
    Sound sound = noise(7, 1.4, rate, 0.25f);
    double phase = 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double frequency = 700.0 * std::exp(-2.2 * t) + 60.0;
        phase += twoPi * frequency / rate;
        const double fade = std::exp(-1.8 * t) * std::min(1.0, t * 200.0);
        sound.samples[i] =
            static_cast<float>(0.7 * (0.55 * std::sin(phase) + sound.samples[i] * (1.0 - t / 1.4)) * fade);
    }
    return sound;
}

// Slow, uneven clicks of wood on iron: a door that has not moved in years.
Sound creakSound() {
    Sound sound = noise(11, 1.1, rate, 1.0f);
    double phase = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double clickRate = 35.0 + 25.0 * std::sin(twoPi * 0.9 * t);
        phase += clickRate / rate;
        const double click = std::exp(-30.0 * (phase - std::floor(phase)));
        // A touch of low-passed noise gives each click its grain.
        previous = 0.8 * previous + 0.2 * sound.samples[i];
        const double fade = std::min(1.0, t * 40.0) * std::min(1.0, (1.1 - t) * 10.0);
        sound.samples[i] = static_cast<float>(1.0 * click * (0.5 + previous) * fade);
    }
    return sound;
}

// Blades out of their slots: a hiss of steel on stone, then the ring of the blades themselves,
// whose partials are the inharmonic ones of a struck bar.
Sound bladeSound() {
    Sound sound = noise(23, 1.0, rate, 1.0f);
    constexpr double partials[][2] = {{1480.0, 0.5}, {4085.0, 0.3}, {7990.0, 0.18}, {2310.0, 0.22}};
    double previous = 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The first difference of the noise keeps its top: a hiss, not a rumble.
        const double hiss = (sound.samples[i] - previous) * 0.5;
        previous = sound.samples[i];
        const double swish = hiss * std::min(1.0, t * 60.0) * std::exp(-9.0 * t);
        double ring = 0.0;
        const double struck = std::max(0.0, t - 0.06);
        for (const auto& [frequency, level] : partials) {
            ring += level * std::sin(twoPi * frequency * struck) * std::exp(-(3.0 + frequency / 1500.0) * struck);
        }
        ring *= t >= 0.06 ? 1.0 : 0.0;
        const double fade = std::min(1.0, (1.0 - t) * 50.0);
        sound.samples[i] = static_cast<float>((0.7 * swish + 0.55 * ring) * fade);
    }
    return sound;
}

// One brass-like note: harmonics falling as 1/k, a quick attack and a short release.
void addNote(Sound& sound, double frequency, double start, double length, double level) {
    const std::size_t from = static_cast<std::size_t>(start * rate);
    const std::size_t to = std::min(sound.samples.size(), static_cast<std::size_t>((start + length) * rate));
    double phase = 0.0;  // in cycles of the fundamental, summed so the vibrato only bends the pitch
    for (std::size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - from) / rate;
        const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (length - t) / 0.06) * (1.0 - 0.25 * t / length);
        const double vibrato = 1.0 + 0.004 * std::sin(twoPi * 5.5 * t) * std::min(1.0, t / 0.3);
        double value = 0.0;
        for (int k = 1; k <= 8; ++k) value += std::sin(twoPi * phase * k) / k;
        phase += frequency * vibrato / rate;
        sound.samples[i] += static_cast<float>(level * envelope * value);
    }
}

// The way out: three quick notes rising to a held chord, C major.
Sound fanfareSound() {
    Sound sound{rate, 1, std::vector<float>(static_cast<std::size_t>(1.8 * rate))};
    constexpr double c5 = 523.25, e5 = 659.26, g5 = 783.99, c6 = 1046.5;
    constexpr double level = 0.75;  // the tune's loudness, give or take 3 dB
    addNote(sound, c5, 0.00, 0.17, 0.22 * level);
    addNote(sound, e5, 0.18, 0.17, 0.22 * level);
    addNote(sound, g5, 0.36, 0.17, 0.22 * level);
    addNote(sound, c6, 0.54, 1.25, 0.2 * level);
    addNote(sound, g5, 0.54, 1.25, 0.1 * level);
    addNote(sound, e5, 0.54, 1.25, 0.1 * level);
    return sound;
}

// A pebble meeting water far down a shaft: a dull plop and the bubble's rising chirp, then the
// shaft's echoes, each later one darker and weaker. Heard from afar, so soft at its loudest, but
// its echoes keep it as loud on the whole as the other sounds.
Sound splashSound() {
    constexpr double seconds = 1.6;
    Sound sound = noise(31, seconds, rate, 1.0f);
    std::vector<double> dry(sound.samples.size());
    double low = 0.0;
    double bubblePhase = 0.0;
    for (std::size_t i = 0; i < dry.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        low = 0.85 * low + 0.15 * sound.samples[i];
        const double plop = low * std::exp(-28.0 * t) * std::min(1.0, t * 400.0);
        const double bubbleHz = 380.0 + 900.0 * std::min(1.0, t / 0.06);
        bubblePhase += twoPi * bubbleHz / rate;
        const double bubble = std::sin(bubblePhase) * std::exp(-35.0 * t) * std::min(1.0, t * 300.0);
        dry[i] = 1.25 * plop + 0.42 * bubble;
    }
    // The echoes: a feedback delay of 73 ms whose loop loses its top at every pass.
    const std::size_t delay = static_cast<std::size_t>(0.073 * rate);
    double darkened = 0.0;
    for (std::size_t i = 0; i < dry.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = dry[i];
        if (i >= delay) {
            darkened = 0.6 * darkened + 0.4 * sound.samples[i - delay];
            value += 0.8 * darkened;
        }
        const double fade = std::min(1.0, (seconds - t) * 8.0);
        sound.samples[i] = static_cast<float>(value * fade);
    }
    return sound;
}

// In the order of the names' list.
using layout::builtInSoundNames;
constexpr CastleSound sounds[] = {
    {builtInSoundNames[0], "a fall, the sound of fatal spots without their own", fallSound},
    {builtInSoundNames[1], "an old door", creakSound},
    {builtInSoundNames[2], "blades springing out of their slots", bladeSound},
    {builtInSoundNames[3], "the way out", fanfareSound},
    {builtInSoundNames[4], "a pebble falling into deep water, far below", splashSound},
};
static_assert(std::size(sounds) == std::size(builtInSoundNames), "a recipe for every built-in sound");
static_assert(builtInSoundNames[0] == layout::deathSoundName);

}  // namespace

std::span<const CastleSound> castleSounds() { return sounds; }

}  // namespace brask::soundgen
