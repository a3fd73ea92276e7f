// The audio layer's files: the bytes entries give what the files give, and files over their stated
// limit are refused unread, like missing ones.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "audio/frame_ring.h"
#include "tools/mo3/mo3.h"
#include "audio/music_module.h"
#include "tests/audio/scenario.h"
#include "audio/sound_voice.h"
#include "tools/sound/soundgen.h"
#include "tests/audio/test_files.h"

namespace brask::audiotest {
namespace {

using audio::MusicModule;
using audio::SoundVoice;

// Builds a three-note module in memory, so these tests need no stored music file. The notes matter
// little; the tests need only a module that loads and gives sound.
std::vector<std::uint8_t> tuneBytes() {
    using mo3::Pitch;
    using mo3::note;
    return mo3::writeMo3(mo3::testToneModule({note(Pitch::C, 4), note(Pitch::E, 4), note(Pitch::G, 4)}));
}

// Half a second at 44100 Hz, 22050 frames; the length check in SoundFromBytesGivesWhatItsFileGives
// counts on this duration.
std::vector<std::uint8_t> soundBytes() {
    return soundgen::encodeOggVorbis(soundgen::chirp(300, 3000, 0.5, 44100, 0.5f));
}

std::vector<std::uint8_t> junk(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The product is shifted first and then cut to its low eight bits: i = 1 gives 7919 >> 3 =
    // 989, stored as 221, and i = 2 gives 1979, stored as 187. The bytes are the same on every
    // run, so a failure can be repeated.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    return bytes;
}

// `bytes`, then zeros (a hole that takes no disk) up to `size` bytes.
std::string paddedFile(TestFiles& files, const std::string& name, const std::vector<std::uint8_t>& bytes,
                       std::uint64_t size) {
    const std::string path = files.write(name, bytes);
    // `size` must not be below bytes.size(): resize_file would then cut the content instead of
    // padding it.
    std::filesystem::resize_file(path, size);
    return path;
}

// The comparison is exact, so one faint sample is enough; an empty vector counts as silent.
bool anyNonZero(const std::vector<float>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
}

TEST(AudioBytes, ModuleFromBytesPlaysAfterTheBytesAreGone) {
    // Held through a pointer so that reset() frees the bytes before the module renders; a module
    // still pointing into them would read freed memory.
    auto bytes = std::make_unique<std::vector<std::uint8_t>>(tuneBytes());
    std::unique_ptr<MusicModule> module = MusicModule::fromBytes(bytes->data(), bytes->size());
    bytes.reset();
    ASSERT_TRUE(module);
    module->start();
    // Two floats per frame, left and right. The mix starts at zero because renderAdd adds to what
    // is there, so anything non-zero afterwards came from the module.
    std::vector<float> mix(2 * 4096, 0.0f);
    std::vector<float> scratch(2 * 4096);
    module->renderAdd(mix.data(), scratch.data(), 4096);
    EXPECT_TRUE(anyNonZero(mix));
}

TEST(AudioBytes, JunkIsNoModuleAndNoSound) {
    const std::vector<std::uint8_t> tune = tuneBytes();
    const std::vector<std::uint8_t> sound = soundBytes();
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"junk", junk(5000)},
        {"zeros", std::vector<std::uint8_t>(100000, 0)},
        {"first 100 bytes of a tune", {tune.begin(), tune.begin() + 100}},
        {"first 100 bytes of a sound", {sound.begin(), sound.begin() + 100}},
    };
    for (const auto& c : cases) {
        // The empty case passes size 0 with a data() pointer that may be null.
        EXPECT_FALSE(MusicModule::fromBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(SoundVoice::fromBytes(c.bytes)) << c.what;
    }
    EXPECT_FALSE(SoundVoice::fromBytes(tune)) << "a tune is no sound";
}

// Every frame a voice gives, decoded on this thread.
std::vector<float> playWhole(SoundVoice& voice) {
    // The sound is decoded to its end before anything is mixed out, so the ring must hold all of
    // it; use this only for sounds shorter than ringFrames.
    voice.attachRing(std::make_unique<audio::FrameRing>(SoundVoice::ringFrames));
    std::vector<float> mix(2 * SoundVoice::ringFrames, 0.0f);
    while (!voice.decoded()) voice.decode();
    std::size_t frames = 0;
    // The step also runs after the block that returned false, so that block is counted and kept by
    // the resize. A voice that fills the ring needs ringFrames to be a multiple of 512, or its
    // last block would run past `mix`.
    for (bool more = true; more && frames < SoundVoice::ringFrames; frames += 512) {
        more = voice.mixInto(mix.data() + 2 * frames, 512);
    }
    mix.resize(2 * frames);  // the last block ends in silence after the sound
    return mix;
}

TEST(AudioBytes, SoundFromBytesGivesWhatItsFileGives) {
    TestFiles files;
    const std::vector<std::uint8_t> bytes = soundBytes();
    const std::string path = files.write("chirp.ogg", bytes);
    std::unique_ptr<SoundVoice> fromFile = SoundVoice::open(path);
    std::unique_ptr<SoundVoice> fromBytes = SoundVoice::fromBytes(bytes);
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromBytes);
    const std::vector<float> heard = playWhole(*fromBytes);
    EXPECT_GE(heard.size(), 2u * 22050) << "half a second of sound";
    EXPECT_TRUE(anyNonZero(heard));
    // Compared without tolerance: both voices decode the same bytes, so every sample and the
    // length must match.
    EXPECT_TRUE(heard == playWhole(*fromFile));
}

// At its limit a file still plays; one byte more and it is refused before anything is read, so a
// huge file costs neither memory nor time. The child's peak memory shows nothing was read.
TEST(AudioFiles, FilesOverTheirLimitAreRefusedLikeMissingOnes) {
    TestFiles files;
    const std::vector<std::uint8_t> tune = tuneBytes();
    const std::vector<std::uint8_t> sound = soundBytes();
    const std::string soundAtLimit = paddedFile(files, "at-limit.ogg", sound, SoundVoice::largestSoundBytes);
    // The content is the same valid sound as in the file at the limit, so only the extra byte can
    // explain a refusal.
    const std::string soundOver = paddedFile(files, "over.ogg", sound, SoundVoice::largestSoundBytes + 1);
    const std::string zeros = paddedFile(files, "zeros.ogg", {}, 1ull << 30);
    const std::string tuneOver = paddedFile(files, "over.mo3", tune, MusicModule::largestModuleBytes + 1);
    // 4ull << 30 is 2^32, which becomes 0 when narrowed to 32 bits, so this also covers a size
    // check that would take the file for an empty one.
    const std::string bigZeros = paddedFile(files, "zeros.mo3", {}, 4ull << 30);
    const std::string tuneFile = files.write("tune.mo3", tune);
    // ru_maxrss is a high-water mark, in kilobytes on Linux: memory taken and freed again between
    // two readings still shows.
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<std::int64_t>(usage.ru_maxrss);
    };
    ScenarioResult result = runScenario({}, [&](Scenario& scenario) {
        initAudio();
        // Read after initAudio, so that the start-up's own memory is not charged to the refused
        // files.
        const std::int64_t before = peakKilobytes();
        scenario.report(playSoundFile(soundOver));
        scenario.report(playSoundFile(zeros));
        scenario.report(loadMusic(tuneOver));
        scenario.report(loadMusic(bigZeros));
        // Must come before the two accepted files, whose loading may raise the peak. The order of
        // the reports is the order of the indexes checked below.
        scenario.report(peakKilobytes() - before);
        scenario.report(playSoundFile(soundAtLimit));
        scenario.report(loadMusic(tuneFile));
        shutdownAudio();
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << result.failure << result.printed;
    ASSERT_EQ(result.values.size(), 7u);
    EXPECT_EQ(result.values[0], 0) << "a sound one byte over the limit";
    EXPECT_EQ(result.values[1], 0) << "1 GB of zeros named like a sound";
    EXPECT_EQ(result.values[2], 0) << "a tune one byte over the limit";
    EXPECT_EQ(result.values[3], 0) << "4 GB of zeros named like the tune";
    // Reading even the smaller file of zeros whole into memory would add about 1048576 KB, far
    // above this 4 MB allowance.
    EXPECT_LT(result.values[4], 4096) << "peak memory grew by this many KB for the refused files";
    EXPECT_NE(result.values[5], 0) << "a sound padded up to the limit plays";
    EXPECT_NE(result.values[6], 0) << "the tune itself loads";
}

}  // namespace
}  // namespace brask::audiotest
