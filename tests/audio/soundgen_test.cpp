// The test-sound library: what it encodes must decode, through libvorbisfile, to what was
// synthesised; the module it writes must load in libopenmpt with the length it promises.
#include <gtest/gtest.h>

#include <cmath>

#include <libopenmpt/libopenmpt.h>

#include "tests/audio/signal_analysis.h"
#include "tools/sound/soundgen.h"
#include "tests/support/temp_dir.h"
#include "tools/sound/tracker_module.h"

namespace brask::test {
namespace {

// One sound to encode and decode, with the lowest waveform match accepted for it.
struct EncodeCase {
    const char* name;
    soundgen::Sound sound;
    double minimumCorrelation;  // a perceptual coder keeps the sound of noise, not its waveform
};

// Correlation coefficient of two equally long sample runs.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    // Sums in double without subtracting the means. The result does not depend on level: a copy at
    // half amplitude still gives 1. If either run is silent it is 0, which fails every threshold
    // used here.
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

TEST(SoundGen, EncodedSoundsDecodeToWhatWasSynthesised) {
    const EncodeCase cases[] = {
        {"sine, 44100 Hz", soundgen::tone(soundgen::Waveform::sine, 440, 0.5, 44100, 0.5f), 0.98},
        {"square, 22050 Hz", soundgen::tone(soundgen::Waveform::square, 300, 0.3, 22050, 0.4f), 0.98},
        {"chirp, 8000 Hz", soundgen::chirp(200, 3000, 0.4, 8000, 0.5f), 0.98},
        {"noise, 48000 Hz", soundgen::noise(3, 0.2, 48000, 0.3f), 0.8},
        {"stereo, 32000 Hz", soundgen::stereo(soundgen::tone(soundgen::Waveform::sine, 500, 0.3, 32000, 0.5f),
                                              soundgen::chirp(1000, 100, 0.3, 32000, 0.5f)), 0.98},
    };
    TempDir files;
    for (const EncodeCase& c : cases) {
        std::vector<std::uint8_t> bytes = soundgen::encodeOggVorbis(c.sound);
        ASSERT_FALSE(bytes.empty()) << c.name;
        // Encoding twice must give identical bytes, so nothing that varies between calls may enter
        // the stream.
        EXPECT_EQ(soundgen::encodeOggVorbis(c.sound), bytes) << c.name << ": the same sound encodes alike";
        // All cases share one file name, so each is decoded before the next is written.
        DecodedSound decoded = decodeOggFile(files.write("sound.ogg", bytes));
        EXPECT_EQ(decoded.rate, c.sound.rate) << c.name;
        EXPECT_EQ(decoded.channels, c.sound.channels) << c.name;
        // Fatal because the loop below indexes the decoded frames by the original's frame count.
        ASSERT_EQ(decoded.frames.size() / 2, c.sound.frames()) << c.name << ": frames decoded";
        for (int side = 0; side < 2; ++side) {
            std::vector<float> original, back;
            for (std::size_t f = 0; f < c.sound.frames(); ++f) {
                // The decoder puts mono on both sides, so side 1 of a mono sound is also compared
                // with its only channel.
                original.push_back(c.sound.samples[f * c.sound.channels + (c.sound.channels == 2 ? side : 0)]);
                back.push_back(decoded.frames[2 * f + side]);
            }
            EXPECT_GT(correlation(original, back), c.minimumCorrelation) << c.name << ", side " << side;
        }
    }
}

// An empty result is how the encoder refuses. Each sound here has one bad property, three channels
// or a rate of zero, and otherwise holds 100 frames of silence.
TEST(SoundGen, RefusesWhatOggVorbisCannotHold) {
    soundgen::Sound threeChannels{44100, 3, std::vector<float>(300, 0.0f)};
    soundgen::Sound noRate{0, 1, std::vector<float>(100, 0.0f)};
    EXPECT_TRUE(soundgen::encodeOggVorbis(threeChannels).empty());
    EXPECT_TRUE(soundgen::encodeOggVorbis(noRate).empty());
}

TEST(SoundGen, ProTrackerModuleLoadsWithItsLength) {
    std::vector<std::uint8_t> bytes = soundgen::writeProTrackerModule(soundgen::squareWaveTune(), 1);
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    // Fatal, since the calls below need a loaded module.
    ASSERT_NE(module, nullptr);
    const char* type = openmpt_module_get_metadata(module, "type");
    EXPECT_STREQ(type, "mod");
    // libopenmpt hands the string over to the caller, who must release it with the library's own
    // function, after its last use.
    openmpt_free_string(type);
    EXPECT_EQ(openmpt_module_get_num_channels(module), 4);
    // A microsecond is far less than one frame at 44,100 Hz, about 23 microseconds, so the
    // promised length must be practically exact.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(module), soundgen::squareWaveTuneSeconds, 1e-6);
    // The checks since loading are non-fatal, so this release is reached even when one of them
    // fails.
    openmpt_module_destroy(module);
}

}  // namespace
}  // namespace brask::test
