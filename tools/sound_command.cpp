// brask-tool sound NAME OUT.ogg: synthesised event sounds for a castle, as Ogg Vorbis files.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "commands.h"
#include "soundgen.h"

namespace brask::tool {

namespace {

constexpr int rate = 44100;

// A falling wail over a rumble: the floor gives way.
soundgen::Sound fallSound() {
    soundgen::Sound sound = soundgen::noise(7, 1.4, rate, 0.25f);
    double phase = 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double frequency = 700.0 * std::exp(-2.2 * t) + 60.0;
        phase += 2.0 * std::numbers::pi * frequency / rate;
        const double fade = std::exp(-1.8 * t) * std::min(1.0, t * 200.0);
        sound.samples[i] = static_cast<float>((0.55 * std::sin(phase) + sound.samples[i] * (1.0 - t / 1.4)) * fade);
    }
    return sound;
}

// Slow, uneven clicks of wood on iron: a door that has not moved in years.
soundgen::Sound creakSound() {
    soundgen::Sound sound = soundgen::noise(11, 1.1, rate, 1.0f);
    double phase = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double clickRate = 35.0 + 25.0 * std::sin(2.0 * std::numbers::pi * 0.9 * t);
        phase += clickRate / rate;
        const double click = std::exp(-60.0 * (phase - std::floor(phase)));
        // A touch of low-passed noise gives each click its grain.
        previous = 0.8 * previous + 0.2 * sound.samples[i];
        const double fade = std::min(1.0, t * 40.0) * std::min(1.0, (1.1 - t) * 10.0);
        sound.samples[i] = static_cast<float>(0.6 * click * (0.5 + previous) * fade);
    }
    return sound;
}

}  // namespace

int runSound(const Args& args) {
    if (args.size() != 2 || (args[0] != "die" && args[0] != "creak")) {
        std::fputs("usage: brask-tool sound NAME OUT.ogg\n"
                   "  NAME: die (a fall, the sound of fatal events) or creak (an old door)\n",
                   stderr);
        return 2;
    }
    const soundgen::Sound sound = args[0] == "die" ? fallSound() : creakSound();
    const auto bytes = soundgen::encodeOggVorbis(sound, 0.4f);
    if (bytes.empty() || !soundgen::writeFile(args[1], bytes)) {
        std::fprintf(stderr, "brask-tool: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace brask::tool
