/*
 * Finds known sounds in 16-bit recordings and produces the reference sounds to compare them with.
 * Decoded files and rendered modules become interleaved float stereo, which can be mixed into an
 * expected signal and then compared sample by sample, or searched for by cross-correlation. Both
 * searches rest on one gain curve computed with Fourier transforms, and differ in taking its
 * highest point or every separate peak. Positions passed in and out are in frames, while the loops
 * run over interleaved samples, hence the factors of two throughout.
 */
#include "tests/audio/signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisfile.h>

#include "audio/pcm.h"
#include "tests/support/files.h"

namespace brask::test {
namespace {

using Complex = std::complex<double>;

// Radix-2 transform in place. The length must be a power of two, which the caller ensures by its
// padding; the inverse also divides by the length, so forward then inverse restores the input.
void fft(std::vector<Complex>& data, bool inverse) {
    std::size_t n = data.size();
    // Puts the elements in bit-reversed order, with j counting in reversed bits: for n = 8, i = 1,
    // 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Merges neighbouring transforms of half the length into one of `length`, doubling until the
    // whole array is covered. `w` is the rotation for element k, built up by repeated
    // multiplication.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        double angle = 2.0 * std::numbers::pi / static_cast<double>(length) * (inverse ? 1.0 : -1.0);
        Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            Complex w(1.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                Complex even = data[start + k];
                Complex odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
    if (inverse) {
        for (Complex& value : data) value /= static_cast<double>(n);
    }
}

// gain[k] = sum over i of output[k + i] * pattern[i] / sum of pattern[i]^2, both channels, the sums
// running over the part of the pattern that lies inside the output, for every k at which at least
// `minimumOverlap` frames of it do. The recording is in 16-bit units, so the pattern is scaled to them.
std::vector<double> gains(const std::vector<std::int16_t>& output, const StereoFloat& pattern,
                          std::size_t minimumOverlap) {
    std::size_t outputFrames = output.size() / 2;
    std::size_t patternFrames = pattern.size() / 2;
    // Brings the overlap into the range 1 to the pattern's length, so the default of SIZE_MAX
    // comes to mean the whole pattern.
    minimumOverlap = std::min(std::max<std::size_t>(minimumOverlap, 1), patternFrames);
    if (patternFrames == 0 || outputFrames < minimumOverlap) return {};
    // The transform correlates in a circle. Padding to at least the sum of both lengths keeps the
    // end of the output from wrapping round onto its start: 6 and 4 samples are padded to 16.
    std::size_t size = 1;
    while (size < output.size() + pattern.size()) size <<= 1;
    std::vector<Complex> a(size), b(size);
    for (std::size_t i = 0; i < output.size(); ++i) a[i] = output[i];
    // Becomes a running total below, so the energy of any leading part of the pattern is a single
    // lookup.
    std::vector<double> energyBefore(patternFrames + 1, 0.0);  // of the first n frames
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        double value = pattern[i] * 32767.0;
        b[i] = value;
        energyBefore[i / 2 + 1] += value * value;
    }
    for (std::size_t n = 1; n <= patternFrames; ++n) energyBefore[n] += energyBefore[n - 1];
    fft(a, false);
    fft(b, false);
    // Multiplying by the conjugate gives correlation; without it the product would be a
    // convolution, which matches the pattern reversed in time.
    for (std::size_t i = 0; i < size; ++i) a[i] *= std::conj(b[i]);
    fft(a, true);
    // Ten output frames with an overlap of 4 leave offsets 0 to 6, seven in all.
    std::vector<double> result(outputFrames - minimumOverlap + 1);
    for (std::size_t k = 0; k < result.size(); ++k) {
        // Near the end, only the pattern frames inside the output may count. With 10 output
        // frames, a pattern of 4 and an overlap of 2, offset 8 divides by the energy of the first
        // 2 frames.
        double energy = energyBefore[std::min(patternFrames, outputFrames - k)];
        // Both channels were correlated as one interleaved run, so frame offset k is lag 2k; odd
        // lags would set left against right and are skipped. A silent stretch of pattern gives 0
        // instead of a division by zero.
        result[k] = energy > 0.0 ? a[2 * k].real() / energy : 0.0;
    }
    return result;
}

}  // namespace

std::vector<std::int16_t> readRecording(const std::string& path) {
    const std::string bytes = readFile(path);
    // Works in single samples, so half a stereo frame at the end is kept.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(low | (high << 8));
    }
    return samples;
}

double rms(const std::vector<std::int16_t>& output, std::size_t from, std::size_t frames) {
    // A window that runs past the end is averaged over the samples that exist, and one wholly
    // outside gives 0.
    std::size_t end = std::min(output.size(), (from + frames) * 2);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = from * 2; i < end; ++i, ++count) sum += double(output[i]) * output[i];
    return count > 0 ? std::sqrt(sum / count) : 0.0;
}

// A non-zero sample on either side is enough, and there is no loudness threshold.
std::size_t firstSoundingFrame(const std::vector<std::int16_t>& output, std::size_t from) {
    for (std::size_t i = from * 2; i < output.size(); ++i) {
        if (output[i] != 0) return i / 2;
    }
    return output.size() / 2;
}

Placement locate(const std::vector<std::int16_t>& output, const StereoFloat& pattern,
                 std::size_t minimumOverlap) {
    std::vector<double> all = gains(output, pattern, minimumOverlap);
    // Offset 0 with gain 0 stands for no possible placement, so callers must look at the gain
    // before trusting the offset.
    if (all.empty()) return {};
    // Among equal gains the earliest offset wins.
    auto best = std::max_element(all.begin(), all.end());
    return {static_cast<std::size_t>(best - all.begin()), *best};
}

std::vector<Placement> locateAll(const std::vector<std::int16_t>& output, const StereoFloat& pattern,
                                 double minimumGain, std::size_t separation) {
    std::vector<double> all = gains(output, pattern, pattern.size() / 2);
    std::vector<Placement> found;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k] < minimumGain) continue;
        std::size_t low = k > separation ? k - separation : 0;
        std::size_t high = std::min(all.size(), k + separation + 1);
        bool peak = true;
        for (std::size_t j = low; j < high && peak; ++j) {
            // Of equal gains within the separation, only the earliest is a peak: 0.9 at both
            // offset 10 and offset 11 reports 10 alone.
            peak = all[j] < all[k] || (all[j] == all[k] && j >= k);
        }
        if (peak) found.push_back({k, all[k]});
    }
    return found;
}

DecodedSound decodeOggFile(const std::string& path) {
    DecodedSound sound;
    // Read front to back without seeking, as a stream: a file cut short decodes as far as it goes.
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return sound;
    OggVorbis_File file;
    // When opening fails, the stream still belongs to this function and must be closed here; after
    // success ov_clear closes it.
    if (ov_open_callbacks(stream, &file, nullptr, 0, OV_CALLBACKS_STREAMONLY) != 0) {
        std::fclose(stream);
        return sound;
    }
    const vorbis_info* info = ov_info(&file, -1);
    sound.rate = static_cast<int>(info->rate);
    sound.channels = info->channels;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        long frames = ov_read_float(&file, &pcm, 4096, &link);
        // A hole is a gap in the data that decoding can continue after; the end of the stream and
        // other errors leave the loop with the frames gathered so far.
        if (frames == OV_HOLE) continue;
        if (frames <= 0) break;
        for (long i = 0; i < frames; ++i) {
            sound.frames.push_back(pcm[0][i]);
            sound.frames.push_back(pcm[sound.channels == 2 ? 1 : 0][i]);
        }
    }
    ov_clear(&file);
    return sound;
}

// Returns exactly `frames` frames in every case; a module that cannot be loaded gives silence.
StereoFloat renderModuleFile(const std::string& path, std::size_t frames) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    StereoFloat rendered(frames * 2, 0.0f);
    if (module == nullptr) return rendered;
    openmpt_module_set_repeat_count(module, -1);
    openmpt_module_read_interleaved_float_stereo(module, 44100, frames, rendered.data());
    openmpt_module_destroy(module);
    return rendered;
}

// Sums are not clamped, so overlapping sounds may pass full scale here. Whatever falls beyond the
// end of `mix` is dropped.
void addAt(StereoFloat& mix, const StereoFloat& sound, std::size_t at) {
    for (std::size_t i = 0; i < sound.size() && at * 2 + i < mix.size(); ++i) mix[at * 2 + i] += sound[i];
}

std::vector<Mismatch> compareFrames(const std::vector<std::int16_t>& output,
                                    const StereoFloat& expected, std::size_t from, std::size_t to,
                                    int tolerance, std::size_t maxReported) {
    std::vector<Mismatch> mismatches;
    // Compares only as far as both signals reach, so a short recording adds no mismatch for its
    // missing part; length needs its own check.
    std::size_t end = std::min({to * 2, output.size(), expected.size()});
    for (std::size_t i = from * 2; i < end && mismatches.size() < maxReported; ++i) {
        int want = audio::toPcm16(expected[i]);
        if (std::abs(want - output[i]) > tolerance) {
            // Sides are judged separately, so one frame can take two of the `maxReported` places.
            mismatches.push_back({i / 2, static_cast<int>(i % 2), want, output[i]});
        }
    }
    return mismatches;
}

std::string describe(const std::vector<Mismatch>& mismatches) {
    std::ostringstream text;
    for (const Mismatch& m : mismatches) {
        text << "  frame " << m.frame << (m.channel == 0 ? " left" : " right") << ": expected "
             << m.expected << ", actual " << m.actual << "\n";
    }
    return text.str();
}

}  // namespace brask::test
