// The audio layer heard through SDL's disk driver: each scenario runs in a child process with its
// own environment and SDL, and the raw samples it wrote are compared here, frame by frame, with
// what libopenmpt and libvorbisfile decode from the same files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "audio/audio.h"
#include "tools/mo3/mo3.h"
#include "audio/pcm.h"
#include "tests/audio/scenario.h"
#include "tests/audio/signal_analysis.h"
#include "audio/sound_voice.h"
#include "tools/sound/soundgen.h"
#include "tests/support/temp_dir.h"
#include "tools/sound/tracker_module.h"

namespace brask::test {
namespace {

std::size_t framesOf(double seconds) { return static_cast<std::size_t>(std::llround(seconds * 44100.0)); }

// The layer's rule for a sound's end: the j-th of its last n frames (n = fadeFrames, or the whole
// sound when shorter) keeps (n - j) / n of its value.
StereoFloat withEndFade(StereoFloat sound) {
    std::size_t frames = sound.size() / 2;
    std::size_t n = std::min(frames, audio::SoundVoice::fadeFrames);
    for (std::size_t j = 0; j < n; ++j) {
        float gain = static_cast<float>(n - j) / static_cast<float>(n);
        sound[(frames - n + j) * 2] *= gain;
        sound[(frames - n + j) * 2 + 1] *= gain;
    }
    return sound;
}

double energy16(const StereoFloat& sound) {
    double sum = 0.0;
    for (float value : sound) sum += (value * 32767.0) * (value * 32767.0);
    return sum;
}

// One decoded test sound: its file and the frames the layer should play from it.
struct TestSound {
    std::string path;
    StereoFloat frames;  // with the end fade
    std::size_t length() const { return frames.size() / 2; }
};

// Test material, written once for all tests of this program. Removed by the global tear-down, not
// by a destructor, so that a child that ends through exit() leaves it in place for the others.
struct Materials {
    TempDir files;
    std::string tune;          // an MO3 file, the game's music format
    std::size_t tunePass = 0;  // frames of one pass through it
    StereoFloat tuneFrames;    // its first 40 s, looping, as libopenmpt renders it
    std::string modTune;       // a ProTracker module: any format libopenmpt reads must play
    std::size_t modTunePass = 0;
    TestSound chirp, noise, stereo, longChirp, cut, crest;

    TestSound addSound(const std::string& name, const soundgen::Sound& sound) {
        return load(files.write(name, soundgen::encodeOggVorbis(sound)));
    }
    static TestSound load(const std::string& path) {
        return {path, withEndFade(decodeOggFile(path).frames)};
    }

    Materials() {
        using mo3::Pitch;
        using mo3::note;
        const mo3::Module tuneModule = mo3::testToneModule(
            {note(Pitch::C, 4), note(Pitch::E, 4), note(Pitch::G, 4), note(Pitch::C, 5),
             note(Pitch::G, 4), note(Pitch::E, 4), note(Pitch::D, 4), note(Pitch::F, 4),
             note(Pitch::A, 4), note(Pitch::D, 5), note(Pitch::A, 4), note(Pitch::F, 4)});
        tune = files.write("tune.mo3", mo3::writeMo3(tuneModule));
        tunePass = framesOf(mo3::composedDuration(tuneModule));
        tuneFrames = renderModuleFile(tune, framesOf(40.0));
        modTune = files.write("tune.mod", soundgen::writeProTrackerModule(soundgen::squareWaveTune(), 1));
        modTunePass = framesOf(soundgen::squareWaveTuneSeconds);
        chirp = addSound("chirp.ogg", soundgen::chirp(300, 3000, 0.6, 44100, 0.5f));
        noise = addSound("noise.ogg", soundgen::noise(7, 0.5, 44100, 0.3f));
        stereo = addSound("stereo.ogg",
                          soundgen::stereo(soundgen::tone(soundgen::Waveform::sine, 440, 0.6, 44100, 0.4f),
                                           soundgen::chirp(2000, 500, 0.6, 44100, 0.3f)));
        // Twice the decode ring: it has to be refilled while it plays.
        longChirp = addSound("long.ogg", soundgen::chirp(100, 2500, 1.5, 44100, 0.4f));
        // Noise fills many Ogg pages; cut at three quarters, the file loses its last pages.
        std::vector<std::uint8_t> whole = soundgen::encodeOggVorbis(soundgen::noise(11, 0.7, 44100, 0.3f));
        whole.resize(whole.size() * 3 / 4);
        cut = load(files.write("cut.ogg", whole));
        // 441 Hz gives 100 frames per cycle; 26 frames past whole cycles the sound ends on its crest.
        crest = addSound("crest.ogg", soundgen::tone(soundgen::Waveform::sine, 441, 0.4 + 26 / 44100.0, 44100, 0.8f));
    }
};

Materials* materials = nullptr;

class MaterialsEnvironment : public testing::Environment {
public:
    void SetUp() override { materials = new Materials(); }
    void TearDown() override {
        delete materials;
        materials = nullptr;
    }
};
testing::Environment* const materialsEnvironment =
    testing::AddGlobalTestEnvironment(new MaterialsEnvironment);

std::string describeRun(const ScenarioResult& result) {
    return "child exit status " + std::to_string(result.exitStatus) + ", failure \"" + result.failure +
           "\", printed \"" + result.printed + "\"";
}

// A module as the layer should play it, started at frame `start` of an output of `frames` frames.
StereoFloat musicFrom(const std::string& file, std::size_t start, std::size_t frames) {
    StereoFloat expected(frames * 2, 0.0f);
    if (start < frames) addAt(expected, renderModuleFile(file, frames - start), start);
    return expected;
}

// Scenarios with sounds run the disk driver slower than flat out: at full speed a few milliseconds
// in which a busy machine does not run the decode worker are a whole sound, and the output grows by
// megabytes while the test waits. About ten times real time suits sounds that are decoded whole
// before they start. Where the test depends on the worker keeping pace (two sounds that must
// overlap, a ring refilled while it plays, a shutdown that must fall mid-sound) the driver runs at
// real time, so that only a stall of several hundred milliseconds could upset it.
constexpr int pacedDelayMs = 2;
constexpr int realTimeDelayMs = 23;  // the device buffer's own length in milliseconds
// The music tests run the driver flat out. In a sanitizer build the decode worker falls behind a
// device that fast and the output gets holes of silence, so there they are paced like the sounds.
constexpr int flatOutDelayMs = BRASK_TEST_SLOWDOWN > 1 ? pacedDelayMs : 0;

// The device buffer is 1024 frames and the device file is written through a stdio buffer of 2048
// frames: the frame count seen when a call is made may trail the frames already rendered by up to
// 3072, and the call takes effect from the next buffer. Music starts no later than this after the
// count seen when playChannel has returned.
constexpr std::size_t startSlack = 4096;

// Frames of silence a fresh render of a module begins with.
std::size_t leadOf(const std::string& file) {
    StereoFloat first = renderModuleFile(file, 4096);
    std::size_t frame = 0;
    while (frame < 4096 && audio::toPcm16(first[2 * frame]) == 0 && audio::toPcm16(first[2 * frame + 1]) == 0) {
        ++frame;
    }
    return frame;
}

// Where music started on a silent output: its first sounding frame at or after `from`, less the
// silence its render begins with. Correlation would not do: a smooth tune matches itself nearly as
// well a frame or two off.
std::size_t musicStart(const std::vector<std::int16_t>& output, const std::string& file, std::size_t from) {
    std::size_t sounding = firstSoundingFrame(output, from);
    return sounding - std::min(sounding, leadOf(file));
}

// `output` minus `expected`, sample by sample, as 16-bit values.
std::vector<std::int16_t> residual(const std::vector<std::int16_t>& output, const StereoFloat& expected) {
    std::vector<std::int16_t> rest(output.size());
    for (std::size_t i = 0; i < output.size(); ++i) {
        int value = output[i] - (i < expected.size() ? audio::toPcm16(expected[i]) : 0);
        rest[i] = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    }
    return rest;
}

struct MusicCase {
    const char* name;
    std::string Materials::*file;
    std::size_t Materials::*pass;
};

void PrintTo(const MusicCase& musicCase, std::ostream* out) { *out << musicCase.name; }

class MusicInTheOutput : public testing::TestWithParam<MusicCase> {};

TEST_P(MusicInTheOutput, StartsWhenPlayedAndLoopsPastItsEnd) {
    const std::string& file = materials->*GetParam().file;
    const std::size_t pass = materials->*GetParam().pass;
    ScenarioSetup setup;
    setup.diskDelayMs = flatOutDelayMs;
    ScenarioResult result = runScenario(setup, [&](Scenario& scenario) {
        initAudio();
        ChannelHandle music = loadMusic(file);
        scenario.report(music);
        scenario.waitForFrames(framesOf(0.2));
        std::size_t before = scenario.outputFrames();
        playChannel(music);
        std::size_t after = scenario.outputFrames();
        scenario.report(static_cast<std::int64_t>(before));
        scenario.report(static_cast<std::int64_t>(after));
        scenario.waitForFrames(scenario.outputFrames() + pass * 3 / 2);
        playChannel(music);  // already playing: must go on, not restart
        scenario.waitForFrames(scenario.outputFrames() + pass * 2 + framesOf(0.1));
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        shutdownAudio();
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << describeRun(result);
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
    ASSERT_EQ(result.values.size(), 4u);
    EXPECT_NE(result.values[0], 0) << "loadMusic on a valid module";
    const auto calledAt = static_cast<std::size_t>(result.values[1]);
    const auto returnedAt = static_cast<std::size_t>(result.values[2]);
    // Up to the shutdown: the device then writes silence until SDL has released it.
    const std::size_t frames = static_cast<std::size_t>(result.values[3]);
    ASSERT_LE(frames, result.outputFrames());

    std::size_t first = firstSoundingFrame(result.output);
    ASSERT_GE(first, calledAt) << "sound before playChannel: first non-zero frame " << first
                               << ", playChannel when " << calledAt << " frames were written";
    const std::size_t start = musicStart(result.output, file, calledAt);
    EXPECT_LE(start, returnedAt + startSlack) << "music started " << start - returnedAt
                                               << " frames after playChannel returned";
    ASSERT_GE(frames, start + 3 * pass)
        << "output holds " << frames - start << " frames of music, three passes are " << 3 * pass;

    // The whole output, silence before the start included, frame by frame against libopenmpt.
    std::vector<Mismatch> wrong = compareFrames(result.output, musicFrom(file, start, frames), 0, frames, 1);
    EXPECT_TRUE(wrong.empty()) << "output differs from " + file + " looping from frame " << start << ":\n"
                               << describe(wrong);

    const std::size_t window = framesOf(0.1);
    double quietest = 1e9;
    std::size_t quietestAt = 0;
    for (std::size_t at = start; at + window <= frames; at += window) {
        double level = rms(result.output, at, window);
        if (level < quietest) quietest = level, quietestAt = at;
    }
    EXPECT_GT(quietest, 1000.0) << "quietest 0.1 s window of the music (frame " << quietestAt
                                << ", pass " << (quietestAt - start) / pass << ") has RMS " << quietest;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MusicInTheOutput,
    testing::Values(MusicCase{"Mo3", &Materials::tune, &Materials::tunePass},
                    MusicCase{"ProTracker", &Materials::modTune, &Materials::modTunePass}),
    [](const testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

struct SoundStart {
    TestSound Materials::*sound;
    double afterSeconds;  // of output since the previous start (or since the device opened)
};

struct SoundCase {
    const char* name;
    bool withMusic;
    std::vector<SoundStart> starts;
    int diskDelayMs = pacedDelayMs;
};

// What a sound scenario's child reported.
struct SoundRun {
    ScenarioResult result;
    std::size_t musicCalledAt = 0;
    std::vector<std::size_t> calledAt;
    std::vector<ChannelHandle> handles;
    std::size_t shutdownAt = 0;  // frames written when shutdownAudio was called
};

// Starts the sounds of `soundCase` in a child and waits there until all of them have been written,
// judged by the energy beyond the music, plus 0.3 s.
SoundRun runSounds(const SoundCase& soundCase) {
    std::vector<const TestSound*> sounds;
    double expectedEnergy = 0.0;
    for (const SoundStart& start : soundCase.starts) {
        sounds.push_back(&(materials->*start.sound));
        expectedEnergy += energy16(sounds.back()->frames);
    }
    const std::size_t lead = soundCase.withMusic ? leadOf(materials->tune) : 0;
    const StereoFloat& music = materials->tuneFrames;

    SoundRun run;
    ScenarioSetup setup;
    setup.diskDelayMs = soundCase.diskDelayMs;
    run.result = runScenario(setup, [&](Scenario& scenario) {
        initAudio();
        std::size_t musicCalledAt = 0;
        if (soundCase.withMusic) {
            ChannelHandle tune = loadMusic(materials->tune);
            musicCalledAt = scenario.outputFrames();
            playChannel(tune);
            scenario.report(static_cast<std::int64_t>(musicCalledAt));
        }
        std::size_t previous = 0;
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            scenario.waitForFrames(previous + framesOf(soundCase.starts[i].afterSeconds));
            previous = scenario.outputFrames();
            ChannelHandle handle = playSoundFile(sounds[i]->path);
            playChannel(handle);  // a sound plays once: this must not start it again
            scenario.report(static_cast<std::int64_t>(previous));
            scenario.report(handle);
        }
        // Counted as the output grows: the energy beyond the music, from frame 0 to `counted`.
        std::size_t counted = 0;
        double heard = 0.0;
        std::size_t musicBegins = SIZE_MAX;
        scenario.waitUntil(
            [&](const std::vector<std::int16_t>& output) {
                if (soundCase.withMusic && musicBegins == SIZE_MAX) {
                    std::size_t sounding = firstSoundingFrame(output, musicCalledAt);
                    if (sounding * 2 >= output.size()) return false;
                    musicBegins = sounding - lead;
                }
                // Beyond the end of the reference music nothing counts: a sound found only there
                // makes the wait fail rather than pass on the music's own energy.
                std::size_t end = soundCase.withMusic ? std::min(output.size(), musicBegins * 2 + music.size())
                                                      : output.size();
                for (; counted < end; ++counted) {
                    double value = output[counted];
                    if (soundCase.withMusic && counted >= musicBegins * 2) {
                        value -= audio::toPcm16(music[counted - musicBegins * 2]);
                    }
                    heard += value * value;
                }
                return heard >= 0.95 * expectedEnergy;
            },
            "the sounds' energy in the output");
        scenario.waitForFrames(scenario.outputFrames() + framesOf(0.3));
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        shutdownAudio();
    });
    auto values = run.result.values;
    if (values.empty()) return run;
    run.shutdownAt = static_cast<std::size_t>(values.back());
    values.pop_back();
    std::size_t next = 0;
    if (soundCase.withMusic && next < values.size()) run.musicCalledAt = static_cast<std::size_t>(values[next++]);
    while (next + 1 < values.size()) {
        run.calledAt.push_back(static_cast<std::size_t>(values[next++]));
        run.handles.push_back(static_cast<ChannelHandle>(values[next++]));
    }
    return run;
}

void PrintTo(const SoundCase& soundCase, std::ostream* out) { *out << soundCase.name; }

class SoundsInTheOutput : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundsInTheOutput, EachStartedSoundPlaysWholeFromItsStartOn) {
    const SoundCase& soundCase = GetParam();
    SoundRun run = runSounds(soundCase);
    const ScenarioResult& result = run.result;
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << describeRun(result);
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
    ASSERT_EQ(run.handles.size(), soundCase.starts.size());
    for (std::size_t i = 0; i < run.handles.size(); ++i) {
        EXPECT_NE(run.handles[i], 0u) << "playSoundFile handle of start " << i;
    }
    // Up to the shutdown: the device then writes silence until SDL has released it, and on a slow
    // machine that can be a while.
    const std::size_t frames = run.shutdownAt;
    ASSERT_LE(frames, result.outputFrames());
    const std::vector<std::int16_t> played(result.output.begin(),
                                           result.output.begin() + 2 * static_cast<std::ptrdiff_t>(frames));

    StereoFloat expected(frames * 2, 0.0f);
    if (soundCase.withMusic) {
        std::size_t first = firstSoundingFrame(played);
        ASSERT_GE(first, run.musicCalledAt) << "sound before playChannel on the music";
        expected = musicFrom(materials->tune, musicStart(played, materials->tune, first), frames);
    }
    std::vector<std::int16_t> sounds = residual(played, expected);

    // Each file's copies, found in the output in order, belong to its starts in order.
    std::map<const TestSound*, std::vector<std::size_t>> startsOf;
    for (std::size_t i = 0; i < soundCase.starts.size(); ++i) {
        startsOf[&(materials->*soundCase.starts[i].sound)].push_back(i);
    }
    std::vector<std::size_t> placedAt(soundCase.starts.size());
    for (const auto& [sound, starts] : startsOf) {
        std::vector<Placement> found = locateAll(sounds, sound->frames, 0.5, 1000);
        ASSERT_EQ(found.size(), starts.size()) << "copies of " << sound->path << " in the output";
        for (std::size_t k = 0; k < starts.size(); ++k) {
            std::size_t i = starts[k];
            placedAt[i] = found[k].offset;
            EXPECT_GE(found[k].offset, run.calledAt[i])
                << "start " << i << " sounds at frame " << found[k].offset
                << ", before playSoundFile at frame " << run.calledAt[i];
            EXPECT_NEAR(found[k].gain, 1.0, 0.05) << "strength of start " << i << " at frame " << found[k].offset;
            EXPECT_LE(found[k].offset + sound->length(), frames) << "start " << i << " is cut off";
            addAt(expected, sound->frames, found[k].offset);
        }
    }
    const int summands = static_cast<int>(soundCase.starts.size()) + (soundCase.withMusic ? 1 : 0);
    std::vector<Mismatch> wrong = compareFrames(played, expected, 0, frames, summands > 1 ? 1 : 0);
    EXPECT_TRUE(wrong.empty()) << "output differs from the sum of the sounds at their places:\n"
                               << describe(wrong);
    if (soundCase.starts.size() == 2) {
        std::size_t apart = placedAt[1] > placedAt[0] ? placedAt[1] - placedAt[0] : placedAt[0] - placedAt[1];
        const TestSound& firstSound = materials->*soundCase.starts[0].sound;
        EXPECT_LT(apart, firstSound.length()) << "the two starts did not overlap: " << apart << " frames apart";
    }
}


INSTANTIATE_TEST_SUITE_P(
    Cases, SoundsInTheOutput,
    testing::Values(
        SoundCase{"OneSoundOverSilence", false, {{&Materials::chirp, 0.3}}},
        SoundCase{"OneSoundOverTheMusic", true, {{&Materials::chirp, 0.4}}},
        SoundCase{"TwoSoundsStartedTogether", false, {{&Materials::chirp, 0.3}, {&Materials::noise, 0.0}}, realTimeDelayMs},
        SoundCase{"TheSameSoundTwiceOverlapping", false, {{&Materials::chirp, 0.3}, {&Materials::chirp, 0.15}}, realTimeDelayMs},
        SoundCase{"StereoSoundKeepsItsSides", false, {{&Materials::stereo, 0.3}}},
        SoundCase{"LongSoundStreamsWhole", true, {{&Materials::longChirp, 0.3}}, realTimeDelayMs},
        SoundCase{"FileCutShortPlaysWhatItHolds", false, {{&Materials::cut, 0.3}}}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST(AudioOutput, SoundEndingOnItsCrestStopsWithoutAClick) {
    const TestSound& crest = materials->crest;
    SoundRun run = runSounds({"crest", false, {{&Materials::crest, 0.2}}});
    ASSERT_TRUE(run.result.failure.empty() && run.result.exitStatus == 0) << describeRun(run.result);
    Placement at = locate(run.result.output, crest.frames);
    std::size_t end = at.offset + crest.length();
    ASSERT_LE(end, run.result.outputFrames());
    // The unfaded decode ends near full crest; a cut there would be one step of that size.
    StereoFloat raw = decodeOggFile(crest.path).frames;
    int rawLast = audio::toPcm16(raw[raw.size() - 2]);
    int largestInside = 0;
    for (std::size_t f = at.offset + 1; f < end; ++f) {
        largestInside = std::max(largestInside, std::abs(run.result.output[2 * f] - run.result.output[2 * f - 2]));
    }
    int stepOut = std::abs(run.result.output[2 * (end - 1)] - run.result.output[2 * end]);
    EXPECT_GT(std::abs(rawLast), 20000) << "the test sound should end near its crest";
    EXPECT_LE(stepOut, largestInside) << "step into silence " << stepOut
                                      << " against the largest step inside the sound " << largestInside;
    EXPECT_EQ(rms(run.result.output, end, run.result.outputFrames() - end), 0.0) << "silence after the sound";
}

TEST(AudioOutput, BrokenOrMissingFilesGiveHandleZeroAndNoSound) {
    TempDir broken;
    std::vector<std::uint8_t> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    std::vector<std::uint8_t> chirpBytes = soundgen::encodeOggVorbis(soundgen::chirp(300, 3000, 0.6, 44100, 0.5f));
    std::vector<std::uint8_t> headersCut(chirpBytes.begin(), chirpBytes.begin() + 100);
    // Named like a sound or a tune but a FIFO: opening it for reading would wait for a writer.
    const std::string fifoSound = (broken.path() / "fifo.ogg").string();
    const std::string fifoModule = (broken.path() / "fifo.mo3").string();
    ASSERT_EQ(::mkfifo(fifoSound.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(fifoModule.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> badSounds = {
        {"a FIFO", fifoSound},
        {"missing file", (broken.path() / "missing.ogg").string()},
        {"empty file", broken.write("empty.ogg", "")},
        {"not Ogg", broken.write("garbage.ogg", garbage)},
        {"a directory", (broken.path() / "").string()},
        {"headers cut off", broken.write("headers.ogg", headersCut)},
        {"a module", materials->tune},
    };
    const std::vector<std::pair<std::string, std::string>> badModules = {
        {"missing file", (broken.path() / "missing.mo3").string()},
        {"empty file", broken.write("empty.mo3", "")},
        {"not a module", broken.write("garbage.mo3", garbage)},
        {"a directory", (broken.path() / "").string()},
        {"a FIFO", fifoModule},
    };
    ScenarioResult result = runScenario({}, [&](Scenario& scenario) {
        initAudio();
        for (const auto& bad : badSounds) scenario.report(playSoundFile(bad.second));
        for (const auto& bad : badModules) {
            ChannelHandle handle = loadMusic(bad.second);
            playChannel(handle);
            scenario.report(handle);
        }
        playChannel(0);
        scenario.waitForFrames(framesOf(0.5));
        shutdownAudio();
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << describeRun(result);
    ASSERT_EQ(result.values.size(), badSounds.size() + badModules.size());
    for (std::size_t i = 0; i < badSounds.size(); ++i) {
        EXPECT_EQ(result.values[i], 0) << "playSoundFile on " << badSounds[i].first;
    }
    for (std::size_t i = 0; i < badModules.size(); ++i) {
        EXPECT_EQ(result.values[badSounds.size() + i], 0) << "loadMusic on " << badModules[i].first;
    }
    EXPECT_GE(result.outputFrames(), framesOf(0.5));
    std::size_t sounding = firstSoundingFrame(result.output);
    EXPECT_EQ(sounding, result.outputFrames()) << "first non-zero frame of " << result.outputFrames();
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
}

TEST(AudioOutput, ShutdownSilencesAllOutputAtOnceAndLaterCallsAreHarmless) {
    const TestSound& sound = materials->longChirp;
    ScenarioSetup paced;
    paced.diskDelayMs = realTimeDelayMs;  // so that shutdown surely falls while the sound is playing
    ScenarioResult result = runScenario(paced, [&](Scenario& scenario) {
        initAudio();
        ChannelHandle music = loadMusic(materials->tune);
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        playChannel(music);
        scenario.waitForFrames(scenario.outputFrames() + framesOf(0.3));
        std::size_t calledAt = scenario.outputFrames();
        ChannelHandle effect = playSoundFile(sound.path);
        scenario.waitForFrames(calledAt + framesOf(1.0));
        shutdownAudio();
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
        scenario.report(loadMusic(materials->tune));
        scenario.report(playSoundFile(sound.path));
        playChannel(music);
        playChannel(effect);
        shutdownAudio();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        scenario.report(static_cast<std::int64_t>(scenario.outputFrames()));
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << describeRun(result);
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
    ASSERT_EQ(result.values.size(), 6u);
    const auto musicCalledAt = static_cast<std::size_t>(result.values[0]);
    // The device is released behind shutdownAudio's back (SDL lets its buffers drain first), but
    // what it still writes is silence: at most the one buffer SDL had already filled carries sound.
    const auto frames = static_cast<std::size_t>(result.values[1]);  // when shutdownAudio returned
    const std::size_t end = result.outputFrames();
    ASSERT_LE(frames, end);
    constexpr std::size_t deviceBuffer = 1024;
    std::size_t sounding = 0;
    for (std::size_t frame = frames + deviceBuffer; frame < end; ++frame) {
        sounding += result.output[2 * frame] != 0 || result.output[2 * frame + 1] != 0;
    }
    EXPECT_EQ(sounding, 0u) << "frames with sound after shutdownAudio returned, of " << end - frames;
    EXPECT_EQ(static_cast<std::size_t>(result.values[2]), end) << "frames written 0.2 s later: the device is released";
    EXPECT_EQ(static_cast<std::size_t>(result.values[5]), end) << "frames written after the later calls";
    EXPECT_EQ(result.values[3], 0) << "loadMusic after shutdown";
    EXPECT_EQ(result.values[4], 0) << "playSoundFile after shutdown";

    // Up to shutdown the output is the music with the sound, cut off mid-way: no fade-out.
    const std::vector<std::int16_t> played(result.output.begin(), result.output.begin() + 2 * static_cast<std::ptrdiff_t>(frames));
    std::size_t first = firstSoundingFrame(played);
    ASSERT_GE(first, musicCalledAt) << "sound before playChannel on the music";
    StereoFloat expected = musicFrom(materials->tune, musicStart(played, materials->tune, first), frames);
    Placement effect = locate(residual(played, expected), sound.frames, framesOf(0.5));
    EXPECT_NEAR(effect.gain, 1.0, 0.02) << "strength of the sound, cut short at shutdown, at frame " << effect.offset;
    EXPECT_GT(effect.offset + sound.length(), frames) << "the sound should still have been playing";
    addAt(expected, sound.frames, effect.offset);
    std::vector<Mismatch> wrong = compareFrames(played, expected, 0, frames, 1);
    EXPECT_TRUE(wrong.empty()) << "output up to shutdown:\n" << describe(wrong);
    EXPECT_GT(rms(played, frames - 512, 512), 1000.0) << "the last 512 frames should still be loud";
}

// A hung sound server: the device's output is a pipe nobody reads, so once the pipe is full SDL's
// thread blocks in its write for good, and closing the device would wait for it for ever. The
// shutdown must return all the same, and the program must end through exit() as the game does.
TEST(AudioOutput, ShutdownAndExitEndWhileTheOutputHangs) {
    ScenarioSetup setup;
    setup.timeoutSeconds = 30.0;
    ScenarioResult result = runScenario(setup, [&](Scenario& scenario) {
        const std::string pipePath = (materials->files.path() / ("hung-output-" + std::to_string(getpid()))).string();
        if (mkfifo(pipePath.c_str(), 0600) != 0) scenario.fail("mkfifo failed");
        const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);  // held, never read
        if (reader < 0) scenario.fail("cannot open the pipe");
        setenv("SDL_DISKAUDIOFILE", pipePath.c_str(), 1);
        initAudio();
        playChannel(loadMusic(materials->tune));
        playSoundFile(materials->longChirp.path);
        const int capacity = fcntl(reader, F_GETPIPE_SZ);
        int queued = 0;
        for (int tries = 0; tries < 2000 && queued < capacity; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ioctl(reader, FIONREAD, &queued);
        }
        if (queued < capacity) scenario.fail("the output never filled its pipe");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // SDL's thread is in its write
        const auto start = std::chrono::steady_clock::now();
        shutdownAudio();
        const auto took = std::chrono::steady_clock::now() - start;
        scenario.report(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        unlink(pipePath.c_str());
        std::exit(0);
    });
    ASSERT_TRUE(result.failure.empty()) << describeRun(result);
    EXPECT_EQ(result.exitStatus, 0) << describeRun(result);
    ASSERT_EQ(result.values.size(), 1u);
    // Unbounded, the shutdown never returns and the child is killed at the scenario's time-out.
    EXPECT_LT(result.values[0], 10000) << "ms in shutdownAudio";
}

struct NoDeviceCase {
    const char* name;
    const char* driver;  // empty: SDL probes the system's drivers
    bool deviceCertainlyMissing;
};

void PrintTo(const NoDeviceCase& noDevice, std::ostream* out) { *out << noDevice.name; }

class WithoutADevice : public testing::TestWithParam<NoDeviceCase> {};

TEST_P(WithoutADevice, TheProgramGoesOnSilentlyAndPrintsAtMostOneLine) {
    const NoDeviceCase& noDevice = GetParam();
    ScenarioSetup setup;
    setup.driver = noDevice.driver;
    ScenarioResult result = runScenario(setup, [&](Scenario& scenario) {
        initAudio();
        ChannelHandle music = loadMusic(materials->tune);
        scenario.report(music);
        scenario.report(playSoundFile(materials->chirp.path));
        if (noDevice.deviceCertainlyMissing) playChannel(music);
        playChannel(0);
        playChannel(12345);
        shutdownAudio();
        shutdownAudio();
        scenario.report(playSoundFile(materials->chirp.path));
        scenario.report(42);  // reached the end
    });
    ASSERT_TRUE(result.failure.empty() && result.exitStatus == 0) << describeRun(result);
    ASSERT_EQ(result.values.size(), 4u);
    EXPECT_EQ(result.values[3], 42);
    EXPECT_LE(result.printedLines(), 1) << "printed:\n" << result.printed;
    EXPECT_EQ(result.values[2], 0) << "playSoundFile after shutdown";
    if (noDevice.deviceCertainlyMissing) {
        EXPECT_EQ(result.values[0], 0) << "loadMusic without a device";
        EXPECT_EQ(result.values[1], 0) << "playSoundFile without a device";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutADevice,
    testing::Values(NoDeviceCase{"UnknownDriver", "no-such-driver", true},
                    NoDeviceCase{"SystemDrivers", "", false}),
    [](const testing::TestParamInfo<NoDeviceCase>& info) { return std::string(info.param.name); });

TEST(AudioOutput, ProgramEndingWithoutShutdownExitsCleanly) {
    ScenarioResult result = runScenario({}, [&](Scenario& scenario) {
        initAudio();
        playChannel(loadMusic(materials->tune));
        playSoundFile(materials->longChirp.path);
        std::size_t playing = scenario.outputFrames() + startSlack;  // the music sounds from here
        scenario.report(static_cast<std::int64_t>(playing));
        scenario.waitForFrames(playing + framesOf(0.5));
        std::exit(0);  // as the game does when a view picture is missing
    });
    EXPECT_TRUE(result.failure.empty()) << describeRun(result);
    EXPECT_EQ(result.exitStatus, 0) << describeRun(result);
    EXPECT_EQ(result.printedLines(), 0) << result.printed;
    ASSERT_EQ(result.values.size(), 1u);
    const auto playing = static_cast<std::size_t>(result.values[0]);
    ASSERT_GE(result.outputFrames(), playing + framesOf(0.5));
    EXPECT_GT(rms(result.output, playing, framesOf(0.5)), 1000.0)
        << "the music and the sound should play until the program ends";
}

}  // namespace
}  // namespace brask::test
