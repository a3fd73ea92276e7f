// Ogg sounds at every rate, mono and stereo, heard through SDL's disk driver at 44,100 Hz: the
// pitch and level of each side must survive the rate conversion, and mono must reach both sides
// alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/audio.h"
#include "tests/audio/scenario.h"
#include "tests/audio/signal_analysis.h"
#include "tools/sound/soundgen.h"
#include "tests/audio/test_files.h"

namespace brask::audiotest {
namespace {

constexpr double kSeconds = 0.6;
// The rate of the recording, whatever the rate of the source file; every conversion between
// seconds and frames uses it.
constexpr double outputRate = 44100.0;

struct Side {
    double frequencyHz;
    float amplitude;
};

struct FormatCase {
    int rate;
    int channels;
    Side left;
    Side right;  // the same as `left` for mono
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in failure
// messages, where it would otherwise print raw bytes.
void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.rate << " Hz " << (format.channels == 1 ? "mono" : "stereo");
}

soundgen::Sound makeSound(const FormatCase& format) {
    soundgen::Sound left = soundgen::tone(soundgen::Waveform::sine, format.left.frequencyHz, kSeconds,
                                          format.rate, format.left.amplitude);
    // A mono file is made from the left side alone; the right side then serves only as the
    // expected value.
    if (format.channels == 1) return left;
    return soundgen::stereo(left, soundgen::tone(soundgen::Waveform::sine, format.right.frequencyHz,
                                                 kSeconds, format.rate, format.right.amplitude));
}

// Frequency from the sign changes of one side over frames [from, from + frames): each full cycle
// of a sine crosses zero twice.
double zeroCrossingFrequency(const std::vector<std::int16_t>& output, int channel, std::size_t from,
                             std::size_t frames) {
    std::size_t first = 0, last = 0, count = 0;
    for (std::size_t f = from + 1; f < from + frames; ++f) {
        int before = output[2 * (f - 1) + channel];
        int now = output[2 * f + channel];
        // Zero counts as positive, so a passage such as -5, 0, 5 is one crossing, not two.
        if ((before < 0) != (now < 0)) {
            if (count == 0) first = f;
            last = f;
            ++count;
        }
    }
    if (count < 2) return 0.0;
    // Eleven crossings enclose ten half cycles, or 5 cycles; if first and last lie 4,410 frames
    // apart, that is 0.1 s and so 50 Hz. Measuring between crossings avoids counting the broken
    // cycles at the window's edges.
    return (count - 1) / 2.0 / (static_cast<double>(last - first) / outputRate);
}

// The range must lie inside the recording, since nothing clips it here.
double sideRms(const std::vector<std::int16_t>& output, int channel, std::size_t from, std::size_t frames) {
    double sum = 0.0;
    for (std::size_t f = from; f < from + frames; ++f) sum += double(output[2 * f + channel]) * output[2 * f + channel];
    return std::sqrt(sum / static_cast<double>(frames));
}

class SoundFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(SoundFormats, PlayAtTheirOwnPitchAndLevelOnTheRightSides) {
    const FormatCase& format = GetParam();
    TestFiles files;
    const std::string path = files.write("sound.ogg", soundgen::encodeOggVorbis(makeSound(format)));
    // A sine's mean square is half its peak squared. Two sides at amplitude 0.5 give about 268
    // million per frame, and about 7.1e12 over the 26,460 frames.
    const double expectedEnergy = kSeconds * outputRate *
                                  (std::pow(format.left.amplitude * 32767.0, 2) / 2 +
                                   std::pow(format.right.amplitude * 32767.0, 2) / 2);
    ScenarioSetup setup;
    setup.diskDelayMs = 2;  // about ten times real time: see the sound scenarios
    // The body runs in the forked child, so changes to captured variables do not come back to the
    // test; results return through report and the recorded output.
    ScenarioResult result = runScenario(setup, [&](Scenario& scenario) {
        initAudio();
        // 0.2 s, or 8,820 frames, must be written first, so the device is known to be running
        // before the sound is asked for.
        scenario.waitForFrames(static_cast<std::size_t>(0.2 * outputRate));
        // Read before the play call, so the sound cannot rightly begin earlier than this frame.
        // The order of the two reports fixes the indices used below.
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        scenario.report(playSoundFile(path));
        std::size_t counted = 0;
        double heard = 0.0;
        scenario.waitUntil(
            [&](const std::vector<std::int16_t>& output) {
                // `counted` lives outside the predicate, so each poll adds only the new samples
                // although it is handed the whole output.
                for (; counted < output.size(); ++counted) heard += double(output[counted]) * output[counted];
                return heard >= 0.9 * expectedEnergy;
            },
            "the sound's energy in the output");
        // At nine tenths of the energy, roughly the last 0.06 s is still to come; another 0.3 s of
        // output lets it be written before shutdown.
        scenario.waitForFrames(scenario.outputFrames() + static_cast<std::size_t>(0.3 * outputRate));
        shutdownAudio();
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0)
        << "exit status " << result.exitStatus << ", " << result.failure;
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
    // Fatal on purpose, because the lines below index both values.
    ASSERT_EQ(result.values.size(), 2u);
    EXPECT_NE(result.values[1], 0) << "playSoundFile handle";
    const auto calledAt = static_cast<std::size_t>(result.values[0]);

    // Where the sound is: first and last frame louder than -50 dB of full scale.
    std::size_t begin = SIZE_MAX, end = 0;
    // A sine keeps passing through quiet samples, so only the outermost loud frames count, on
    // whichever side they occur.
    for (std::size_t f = 0; f < result.outputFrames(); ++f) {
        if (std::abs(result.output[2 * f]) > 100 || std::abs(result.output[2 * f + 1]) > 100) {
            begin = std::min(begin, f);
            end = f + 1;
        }
    }
    ASSERT_NE(begin, SIZE_MAX) << "the sound is not in the output";
    EXPECT_GE(begin, calledAt) << "sound before playSoundFile";
    const double expectedFrames = kSeconds * outputRate;
    // The tolerance is about 132 frames. A sound played without rate conversion would miss it
    // widely: 8,000 Hz data would last less than a fifth of the expected time.
    EXPECT_NEAR(static_cast<double>(end - begin), expectedFrames, expectedFrames * 0.005)
        << "frames the sound lasts at 44,100 Hz";

    // The steady middle, away from the resampler's edges and the end fade.
    const std::size_t from = begin + static_cast<std::size_t>(0.1 * outputRate);
    // The window runs from 4,410 to 22,050 frames after the beginning, well short of the expected
    // 26,460.
    const std::size_t frames = static_cast<std::size_t>(0.4 * outputRate);
    const Side sides[2] = {format.left, format.right};
    const char* names[2] = {"left", "right"};
    for (int channel = 0; channel < 2; ++channel) {
        double frequency = zeroCrossingFrequency(result.output, channel, from, frames);
        EXPECT_NEAR(frequency, sides[channel].frequencyHz, sides[channel].frequencyHz * 0.005)
            << names[channel] << " side's frequency";
        // For a sine the peak is the root mean square times the square root of two.
        double peak = sideRms(result.output, channel, from, frames) * std::sqrt(2.0);
        double expectedPeak = sides[channel].amplitude * 32767.0;
        EXPECT_NEAR(peak, expectedPeak, expectedPeak * 0.03) << names[channel] << " side's amplitude";
    }
    // Exact equality over the whole recording, silence included; each comparison adds 0 or 1.
    if (format.channels == 1) {
        std::size_t differing = 0;
        for (std::size_t f = 0; f < result.outputFrames(); ++f) {
            differing += result.output[2 * f] != result.output[2 * f + 1];
        }
        EXPECT_EQ(differing, 0u) << "frames whose sides differ for a mono sound";
    }
}

// The stereo cases give each side its own pitch and level, so swapped or blended sides fail the
// checks. Mono cases repeat the left values because the energy and side checks read both.
INSTANTIATE_TEST_SUITE_P(
    Rates, SoundFormats,
    testing::Values(FormatCase{8000, 1, {1000, 0.5f}, {1000, 0.5f}},
                    FormatCase{11025, 2, {600, 0.5f}, {1500, 0.25f}},
                    FormatCase{22050, 1, {1000, 0.5f}, {1000, 0.5f}},
                    FormatCase{32000, 2, {600, 0.5f}, {1500, 0.25f}},
                    FormatCase{48000, 1, {1000, 0.5f}, {1000, 0.5f}},
                    FormatCase{96000, 2, {600, 0.5f}, {1500, 0.25f}}),
    [](const testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest needs unique names made of letters, digits and underscores, such as 8000Mono,
        // so the text from PrintTo with its spaces would not do.
        return std::to_string(info.param.rate) + (info.param.channels == 1 ? "Mono" : "Stereo");
    });

}  // namespace
}  // namespace brask::audiotest
