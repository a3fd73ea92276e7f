// The module model without a player: note names, synthesis, the container's layout and the
// writer's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/mo3/mo3.h"
#include "tests/mo3/openmpt_render.h"

namespace brask::mo3 {
namespace {

// Notes count semitones from C-1 as 0, twelve to an octave: A-4 is 3 * 12 + 9 = 45 and B-7 is 6 *
// 12 + 11 = 83. Text that is not a note must give no value at all, which differs from the markers
// noNote and cutNote that "..." and "^^^" parse to.
TEST(Mo3Notes, NamesParseToTheFilesNumbers) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // The rows without a value cover octaves outside 1 to 7, sharps on E and B, a wrong letter or
    // case, and a bad separator or length.
    const std::vector<Case> cases = {
        {"C-1", 0},        {"C#1", 1},        {"B-1", 11},          {"C-4", 36},         {"C#4", 37},
        {"A-4", 45},       {"A#5", 58},       {"B-7", 83},          {"...", noNote},     {"^^^", cutNote},
        {"C-8", {}},       {"C-0", {}},       {"E#4", {}},          {"B#4", {}},         {"H-4", {}},
        {"c-4", {}},       {"C4", {}},        {"C-44", {}},         {"", {}},            {"C+4", {}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(parseNoteName(item.text), item.expected) << "\"" << item.text << "\"";
    }
    EXPECT_EQ(note(Pitch::C, 4), 36);
    EXPECT_EQ(note(Pitch::B, 7), highestNote);
}

TEST(Mo3Pattern, CellsAreAddressedByRowAndChannel) {
    Pattern pattern(3, 2);
    pattern.at(2, 1).note = 7;
    pattern.at(1, 0).note = 5;
    // Cells lie row by row, so the index is row * channels + channel: (2, 1) is 2 * 2 + 1 = 5 and
    // (1, 0) is 1 * 2 + 0 = 2.
    EXPECT_EQ(pattern.cells.at(5).note, 7);
    EXPECT_EQ(pattern.cells.at(2).note, 5);
    // Row and channel have to be checked separately. (1, 2) would give index 4, which is inside
    // the 6 cells but belongs to row 2, so a check of the flat index alone would let it through.
    const std::vector<std::pair<int, int>> outside = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {1, 2}};
    for (const auto& [row, channel] : outside) {
        EXPECT_THROW(pattern.at(row, channel), std::out_of_range) << "row " << row << " channel " << channel;
    }
}

TEST(Mo3Synth, WavesHaveTheirShapes) {
    struct Case {
        const char* name;
        Voice voice;
        std::vector<int> expected;
    };
    // After the waveform come the frames per cycle, total frames, peak level, attack frames,
    // half-life frames and seed. The attack scales frame n by n / 4, so frame 1 is -25. The
    // half-life scales it by 0.5^(n / 2), so frame 1 is 120 * 0.707 = 84.9, rounded to 85 and
    // negative in the square's second half. An attack or half-life of 0 leaves the level
    // unchanged.
    const std::vector<Case> cases = {
        {"square", {Waveform::square, 4, 8, 100, 0, 0, 1}, {100, 100, -100, -100, 100, 100, -100, -100}},
        {"triangle", {Waveform::triangle, 8, 8, 100, 0, 0, 1}, {0, 50, 100, 50, 0, -50, -100, -50}},
        {"saw", {Waveform::saw, 4, 8, 100, 0, 0, 1}, {0, 50, -100, -50, 0, 50, -100, -50}},
        {"attack over 4 frames", {Waveform::square, 2, 6, 100, 4, 0, 1}, {0, -25, 50, -75, 100, -100}},
        {"half-life of 2 frames", {Waveform::square, 2, 7, 120, 0, 2, 1}, {120, -85, 60, -42, 30, -21, 15}},
    };
    for (const Case& item : cases) {
        const std::vector<std::int8_t> pcm = synthesise(item.voice);
        // The loop runs over the result but indexes `expected` too, so a longer result must stop
        // the test here.
        ASSERT_EQ(pcm.size(), item.expected.size()) << item.name;
        for (std::size_t frame = 0; frame < pcm.size(); ++frame) {
            EXPECT_EQ(pcm[frame], item.expected[frame]) << item.name << " frame " << frame;
        }
    }
}

// Equal voices must give identical frames, and changing just the seed must change them. The
// statistics below use a fixed seed, so they do not vary from run to run.
TEST(Mo3Synth, NoiseFollowsItsSeedAndHoldsLongerForLongerCycles) {
    const Voice voice{Waveform::noise, 32, 4000, 127, 0, 0, 9};
    const std::vector<std::int8_t> once = synthesise(voice);
    EXPECT_EQ(synthesise(voice), once);
    Voice other = voice;
    other.seed = 10;
    EXPECT_NE(synthesise(other), once);
    // Without an envelope the noise spreads over the whole range, centred on zero.
    long sum = 0;
    int low = 127;
    int high = -127;
    for (std::int8_t frame : once) {
        sum += frame;
        low = std::min<int>(low, frame);
        high = std::max<int>(high, frame);
    }
    // Values spread evenly over -127..127 have a standard deviation of about 73, so the mean of
    // 4000 of them strays by about 73 / sqrt(4000) = 1.2. The limit of 6 is about five times that.
    EXPECT_LT(std::abs(sum / static_cast<double>(once.size())), 6.0) << "mean " << sum / static_cast<double>(once.size());
    EXPECT_LT(low, -110);
    EXPECT_GT(high, 110);
    Voice dark = voice;
    dark.cycleFrames = 256;  // each value held for 8 frames
    const std::vector<std::int8_t> held = synthesise(dark);
    for (std::size_t frame = 0; frame < held.size(); ++frame) {
        // Frames 0, 8, 16 and so on may start a new value; the seven after each must repeat it.
        // Skipping them also keeps frame 0 from reading before the start.
        if (frame % 8 != 0) {
            ASSERT_EQ(held[frame], held[frame - 1]) << "frame " << frame;
        }
    }
}

TEST(Mo3Synth, LoopedToneLoopsItsLastWholeCycles) {
    // 5 cycles of 16 frames make 80 frames. The last 2 cycles loop, so the loop starts at 80 - 32
    // = 48 and ends at 80, one past the last frame. The attack of 20 frames is over before frame
    // 48, so the repeated part keeps a steady level.
    const Sample tone = loopedTone("t", Waveform::triangle, 16, 5, 2, 90, 20);
    ASSERT_EQ(tone.pcm.size(), 80u);
    ASSERT_TRUE(tone.loop.has_value());
    EXPECT_EQ(tone.loop->start, 48u);
    EXPECT_EQ(tone.loop->end, 80u);
    EXPECT_EQ(tone.pcm[0], 0);
    // Frame 52 is 4 frames into the cycle that starts at 48, a quarter of 16, where the triangle
    // peaks.
    EXPECT_EQ(tone.pcm[52], 90) << "full level inside the loop";
    // Here both cycles loop, so the loop would start at frame 0 and even a 1-frame attack would
    // fall inside it.
    EXPECT_THROW(loopedTone("t", Waveform::triangle, 16, 2, 2, 90, 1), std::invalid_argument);
    EXPECT_THROW(loopedTone("t", Waveform::triangle, 16, 2, 3, 90, 0), std::invalid_argument);
    EXPECT_THROW(synthesise(Voice{Waveform::square, 32, 0, 100, 0, 0, 1}), std::invalid_argument);
    // Level 128 does not fit a signed 8-bit frame, whose largest value is 127.
    EXPECT_THROW(synthesise(Voice{Waveform::square, 32, 32, 128, 0, 0, 1}), std::invalid_argument);
}

// Undoes the container: checks the header sizes and returns the unpacked music block. Only the
// literal form of the packing is read, the only one the writer uses.
std::vector<std::uint8_t> unpackMusic(const std::vector<std::uint8_t>& file, std::size_t& sampleBytesAfter) {
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    // The checks in this function are EXPECTs because a failing ASSERT returns without a value,
    // which a function returning a vector cannot do.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "MO3");
    EXPECT_EQ(file[3], 5);
    const std::uint32_t unpackedSize = u32(4);
    const std::uint32_t packedSize = u32(8);
    std::vector<std::uint8_t> music;
    std::size_t at = 12;
    const std::size_t end = 12 + packedSize;
    // The first byte is stored bare; after it, each control byte is followed by up to 8 literal
    // bytes. Ten music bytes thus pack to 1 + (1 + 8) + (1 + 1) = 12.
    music.push_back(file[at++]);
    while (at < end) {
        EXPECT_EQ(file[at], 0) << "control byte at " << at;
        ++at;
        // The last group may hold fewer than 8 bytes; the `at < end` check keeps the loop out of
        // the sample data that follows.
        for (int bit = 0; bit < 8 && at < end; ++bit) music.push_back(file[at++]);
    }
    EXPECT_EQ(music.size(), unpackedSize);
    sampleBytesAfter = file.size() - end;
    return music;
}

TEST(Mo3Container, SizesAndLayoutAreExact) {
    const Module module = castleTune();
    const std::vector<std::uint8_t> file = writeMo3(module);
    std::size_t sampleBytes = 0;
    const std::vector<std::uint8_t> music = unpackMusic(file, sampleBytes);
    std::size_t expectedSampleBytes = 0;
    // A frame is one signed byte, so frame counts and byte counts are the same.
    for (const Sample& sample : module.samples) expectedSampleBytes += sample.pcm.size();
    EXPECT_EQ(sampleBytes, expectedSampleBytes);
    // Title, empty message, then the header's first fields.
    const std::size_t header = module.title.size() + 2;
    ASSERT_GT(music.size(), header + 422);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(music.data())), module.title);
    EXPECT_EQ(music[header], module.channels);
    EXPECT_EQ(music[header + 1] | music[header + 2] << 8, static_cast<int>(module.orders.size()));
    EXPECT_EQ(music[header + 5] | music[header + 6] << 8, static_cast<int>(module.patterns.size()));
    EXPECT_EQ(music[header + 11] | music[header + 12] << 8, static_cast<int>(module.samples.size()));
    EXPECT_EQ(music[header + 13], module.speed);
    EXPECT_EQ(music[header + 14], module.tempo);
    // The samples' raw frames close the file, in order.
    std::size_t at = file.size() - expectedSampleBytes;
    for (const Sample& sample : module.samples) {
        ASSERT_EQ(0, std::memcmp(file.data() + at, sample.pcm.data(), sample.pcm.size())) << sample.name;
        at += sample.pcm.size();
    }
}

// A small valid module for the refusal table to break one field at a time.
Module validModule() {
    // Channels, panning and pattern are replaced together because the writer compares them: two
    // channels need two pans and patterns two channels wide. One pattern and one sample remain,
    // which is why some refusals name the range 0..0.
    Module module = testToneModule({note(Pitch::C, 4), noNote, cutNote});
    module.channels = 2;
    module.panning = {0, 255};
    Pattern pattern(3, 2);
    pattern.at(0, 0) = {note(Pitch::C, 4), 0, {EffectKind::setVolume, 40}};
    pattern.at(1, 1) = {note(Pitch::E, 4), 0, {EffectKind::arpeggio, 0x37}};
    module.patterns = {pattern};
    return module;
}

TEST(Mo3Validation, TheWriterRefusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        std::function<void(Module&)> breakIt;
        const char* message;
    };
    // The cell that validModule fills with an arpeggio; its place gives the "row 1 channel 1" in
    // the expected messages.
    const auto cell = [](Module& module) -> Cell& { return module.patterns.at(0).at(1, 1); };
    // The empty sample also has its loop reset, so that its length is the only thing wrong with
    // it.
    const std::vector<Case> cases = {
        {"no channels", [](Module& m) { m.channels = 0; }, "channel count is 0, must be 1..64"},
        {"65 channels", [](Module& m) { m.channels = 65; }, "channel count is 65, must be 1..64"},
        {"speed 0", [](Module& m) { m.speed = 0; }, "speed is 0, must be 1..31"},
        {"speed 32", [](Module& m) { m.speed = 32; }, "speed is 32"},
        {"tempo 31", [](Module& m) { m.tempo = 31; }, "tempo is 31, must be 32..255"},
        {"no orders", [](Module& m) { m.orders.clear(); }, "order count is 0, must be 1..256"},
        {"257 orders", [](Module& m) { m.orders.assign(257, 0); }, "order count is 257"},
        {"order of a missing pattern", [](Module& m) { m.orders = {0, 1}; }, "order 1 pattern is 1, must be 0..0"},
        {"255 patterns", [](Module& m) { m.patterns.assign(255, m.patterns[0]); }, "pattern count is 255, must be 1..254"},
        {"no samples", [](Module& m) { m.samples.clear(); }, "sample count is 0, must be 1..31"},
        {"32 samples", [](Module& m) { m.samples.assign(32, m.samples[0]); }, "sample count is 32"},
        {"pattern of 0 rows", [](Module& m) { m.patterns[0] = Pattern(0, 2); }, "pattern 0 rows is 0, must be 1..256"},
        {"pattern of 257 rows", [](Module& m) { m.patterns[0] = Pattern(257, 2); }, "pattern 0 rows is 257"},
        {"pattern of other channels", [](Module& m) { m.patterns[0] = Pattern(4, 3); }, "pattern 0 has 3 channels, the module 2"},
        {"cells missing", [](Module& m) { m.patterns[0].cells.pop_back(); }, "pattern 0 holds 5 cells for 3 rows"},
        {"note above B-7", [&](Module& m) { cell(m).note = highestNote + 1; }, "row 1 channel 1 note is 84, must be 0..83"},
        {"note below C-1", [&](Module& m) { cell(m).note = -3; }, "row 1 channel 1 note is -3"},
        {"missing sample", [&](Module& m) { cell(m).sample = 1; }, "row 1 channel 1 sample is 1, must be 0..0"},
        {"setVolume 65", [&](Module& m) { cell(m).effect = {EffectKind::setVolume, 65}; }, "setVolume parameter is 65, must be 0..64"},
        {"setSpeed 0", [&](Module& m) { cell(m).effect = {EffectKind::setSpeed, 0}; }, "setSpeed parameter is 0, must be 1..31"},
        {"setTempo 31", [&](Module& m) { cell(m).effect = {EffectKind::setTempo, 31}; }, "setTempo parameter is 31, must be 32..255"},
        {"noteCut 16", [&](Module& m) { cell(m).effect = {EffectKind::noteCut, 16}; }, "noteCut parameter is 16, must be 0..15"},
        {"arpeggio 0", [&](Module& m) { cell(m).effect = {EffectKind::arpeggio, 0}; }, "arpeggio parameter is 0, must be 1..255"},
        {"volumeSlideDown 16", [&](Module& m) { cell(m).effect = {EffectKind::volumeSlideDown, 16}; }, "volumeSlideDown parameter is 16"},
        {"unknown effect", [&](Module& m) { cell(m).effect = {static_cast<EffectKind>(99), 1}; }, "row 1 channel 1 has an unknown effect"},
        {"empty sample", [](Module& m) { m.samples[0].pcm.clear(); m.samples[0].loop.reset(); }, "sample 0 length is 0, must be 1..131070"},
        {"sample too long", [](Module& m) { m.samples[0].pcm.resize(131071); }, "sample 0 length is 131071"},
        {"sample volume 65", [](Module& m) { m.samples[0].volume = 65; }, "sample 0 volume is 65, must be 0..64"},
        {"loop past the end", [](Module& m) { m.samples[0].loop = Loop{0, 33}; }, "sample 0 loop 0..33 does not lie within its 32 frames"},
        {"empty loop", [](Module& m) { m.samples[0].loop = Loop{8, 8}; }, "sample 0 loop 8..8"},
        {"title of 21 bytes", [](Module& m) { m.title = std::string(21, 'x'); }, "title is 21 bytes, at most 20 fit"},
        {"title with NUL", [](Module& m) { m.title = std::string("a\0b", 3); }, "title holds a NUL byte"},
        {"sample name of 23 bytes", [](Module& m) { m.samples[0].name = std::string(23, 'x'); }, "sample 0 name is 23 bytes, at most 22 fit"},
        {"pans for 3 channels", [](Module& m) { m.panning = {0, 1, 2}; }, "panning entry count is 3, must be 2..2"},
        {"pan 256", [](Module& m) { m.panning = {0, 256}; }, "channel 1 pan is 256, must be 0..255"},
    };
    // If the starting module were refused already, the rows below would be failing on its fault
    // and not on their own.
    ASSERT_NO_THROW(writeMo3(validModule()));
    for (const Case& item : cases) {
        Module module = validModule();
        item.breakIt(module);
        // Only InvalidModule counts as a refusal; any other exception leaves the loop and fails
        // the test.
        try {
            writeMo3(module);
            ADD_FAILURE() << item.name << ": written without complaint";
        } catch (const InvalidModule& fault) {
            EXPECT_NE(std::string(fault.what()).find(item.message), std::string::npos)
                << item.name << ": expected \"" << item.message << "\" in \"" << fault.what() << "\"";
        }
    }
}

// The limits the writer keeps are ones libopenmpt really plays: the largest of each loads.
TEST(Mo3Validation, TheLargestAcceptedModuleLoads) {
    Module module = testToneModule(std::vector<int>(256, note(Pitch::C, 4)));
    module.channels = 64;
    // 254 patterns of 256 rows and 64 channels come to 4,161,536 cells.
    module.patterns.assign(254, Pattern(256, 64));
    // The very last cell carries the highest index or value of its kind: pattern 253, row 255,
    // channel 63, note 83, sample 30 and tempo 255.
    module.patterns[253].at(255, 63) = {highestNote, 30, {EffectKind::setTempo, 255}};
    module.samples.assign(31, module.samples[0]);
    module.samples[30].pcm.assign(131070, 50);
    // Each of the 256 orders plays pattern 253, the one whose last cell is filled in.
    module.orders.assign(256, 253);
    module.title = std::string(20, 't');
    const std::vector<std::uint8_t> file = writeMo3(module);
    test::RenderedModule rendered(file);
    ASSERT_TRUE(rendered.loaded());
    EXPECT_EQ(rendered.type(), "mo3");
    EXPECT_EQ(rendered.channels(), 64);
    EXPECT_EQ(rendered.title(), module.title);
}

}  // namespace
}  // namespace brask::mo3
