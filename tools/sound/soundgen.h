// Synthetic sounds and their Ogg Vorbis encoding: test material for the audio layer and the game
// author's tool. Every function is pure (or writes only the file it is given) and may be called
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brask::soundgen {

// Interleaved samples in -1 .. 1; `rate` in frames per second, `channels` 1 or 2.
struct Sound {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

enum class Waveform { sine, square };

// A steady tone of `seconds` length, mono, starting at phase 0.
Sound tone(Waveform shape, double frequencyHz, double seconds, int rate, float amplitude);

// A sine sweep from `fromHz` to `toHz` (linear in frequency), mono. Its sharp autocorrelation makes
// it easy to find in a mixed output.
Sound chirp(double fromHz, double toHz, double seconds, int rate, float amplitude);

// White noise from a fixed-seed generator, mono: the same seed always gives the same sound.
Sound noise(std::uint32_t seed, double seconds, int rate, float amplitude);

// Two mono sounds of one rate side by side as a stereo sound, cut to the shorter one.
Sound stereo(const Sound& left, const Sound& right);

// Ogg Vorbis bytes (variable bit rate, `quality` -0.1 .. 1.0) for `sound`; empty when the encoder
// refuses the rate or channel count. The output is the same for the same input.
std::vector<std::uint8_t> encodeOggVorbis(const Sound& sound, float quality = 0.5f);

// Writes `bytes` to `path`, replacing it; false when the file cannot be written.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace brask::soundgen
