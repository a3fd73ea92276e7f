// Files from the writer, loaded and rendered by libopenmpt: pitch per row, silence, loops,
// waves, effects and timing, measured in the audio that comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mo3/mo3.h"
#include "tests/mo3/openmpt_render.h"

namespace brask::mo3 {
namespace {

using test::renderRate;
using test::RenderedModule;

// Every window below counts frames from these three values, and rowFrames is a plain literal equal
// to six ticks of 960. A change of speed, tempo or renderRate therefore has to be carried into
// rowFrames by hand.
constexpr double tickSeconds = 0.02;  // speed 6 at tempo 125: 0.12 s rows of six ticks
constexpr auto tickFrames = static_cast<std::size_t>(tickSeconds * renderRate);  // 960
constexpr std::size_t rowFrames = 5760;

// Rows are judged away from their first 10 % (the player ramps a new note in, and a cut out,
// over a few milliseconds) and their last 12 frames.
std::size_t rowBegin(int row) { return row * rowFrames + rowFrames / 10; }
// The end is exclusive. Row 0 is judged over frames 576 to 5748 and row 1 over 6336 to 11508, so a
// window is 5172 frames, about 108 ms.
std::size_t rowEnd(int row) { return (row + 1) * rowFrames - 12; }

// A failed load returns an empty vector, because an ASSERT cannot be used in a function that
// returns a value. Callers then fail on their size check, or on a level, since rms gives 0 for an
// empty range.
std::vector<float> renderWhole(const Module& module, double seconds) {
    RenderedModule rendered(writeMo3(module));
    EXPECT_TRUE(rendered.loaded());
    if (!rendered.loaded()) return {};
    EXPECT_EQ(rendered.type(), "mo3");
    return rendered.renderMono(seconds);
}

// The rows become one pattern that is played once, and their count sets the pattern's length.
// Speed and tempo keep the Module defaults, which the tests built on this rely on being 6 and 125.
Module oneChannel(const std::vector<Cell>& rows, std::vector<Sample> samples) {
    Module module;
    module.title = "probe";
    module.channels = 1;
    module.samples = std::move(samples);
    Pattern pattern(static_cast<int>(rows.size()), 1);
    for (std::size_t row = 0; row < rows.size(); ++row) pattern.at(static_cast<int>(row), 0) = rows[row];
    module.patterns.push_back(pattern);
    module.orders = {0};
    return module;
}

// The note passed here does not matter: the module is built just to copy out its first sample, so
// these tests share the waveform that testToneFrequency describes.
Sample squareLoop() { return testToneModule({note(Pitch::C, 4)}).samples.at(0); }

// A strike names sample 0, so the list given to oneChannel must not be empty. A hold carries
// neither note nor sample, which lets an effect act on the note already sounding without starting
// it again.
Cell strike(int noteNumber, Effect effect = {}) { return Cell{noteNumber, 0, effect}; }
Cell hold(Effect effect = {}) { return Cell{noNote, -1, effect}; }

// Every note the model allows (but the lowest octave, too slow for a 0.1 s window) sounds in
// its row at playbackRate / cycle.
TEST(Mo3Render, EveryNoteSoundsAtItsPitchInItsRow) {
    // C-2 sounds at about 32.4 Hz, which puts roughly three and a half cycles in a row's window.
    // An octave lower there would be fewer than two, and risingCrossingFrequency needs two
    // crossings to return anything but 0.
    std::vector<int> rows;
    for (int value = note(Pitch::C, 2); value <= highestNote; ++value) rows.push_back(value);
    const Module module = testToneModule(rows);
    RenderedModule rendered(writeMo3(module));
    ASSERT_TRUE(rendered.loaded());
    EXPECT_EQ(rendered.type(), "mo3");
    EXPECT_NEAR(rendered.duration(), rows.size() * testToneRowSeconds, 1e-6);
    const std::vector<float> audio = rendered.renderMono(rows.size() * testToneRowSeconds);
    // This has to hold before rows are measured: the measuring functions clamp their range to the
    // audio, so a short render would otherwise show up as wrong pitches.
    ASSERT_EQ(audio.size(), rows.size() * rowFrames);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double expected = testToneFrequency(rows[row]);
        const double measured = test::risingCrossingFrequency(audio, rowBegin(row), rowEnd(row));
        EXPECT_NEAR(measured / expected, 1.0, 0.002)
            << "row " << row << " note " << rows[row] << ": expected " << expected << " Hz, measured " << measured;
    }
}

// The Amiga periods stay close to equal temperament: within 0.35 % up to B-6, where the
// table holds them; above it the halved periods round down, up to 1.3 % sharp.
TEST(Mo3Render, PlaybackRateIsNearlyEqualTempered) {
    for (int value = lowestNote; value <= highestNote; ++value) {
        // The scale is anchored at C-5 and each semitone multiplies the rate by 2^(1/12). C-6,
        // twelve semitones up, is expected at twice 8287, or about 16574 frames per second.
        const double equalTempered = playbackRate(note(Pitch::C, 5)) * std::exp2((value - note(Pitch::C, 5)) / 12.0);
        // A-7 shows why the upper notes need more room: its exact period would be about 63.6, the
        // one used is 63, and the rate comes out 1.0 % sharp.
        const double tolerance = value <= note(Pitch::B, 6) ? 0.0035 : 0.013;
        EXPECT_NEAR(playbackRate(value) / equalTempered, 1.0, tolerance)
            << "note " << value << ": rate " << playbackRate(value) << ", equal-tempered " << equalTempered;
    }
    // The loop above compares notes with C-5 alone, so it would pass with any base rate. These
    // lines fix the absolute rates as the clock divided by the period: 428 at C-5 and eight times
    // that, 3424, three octaves lower.
    EXPECT_NEAR(playbackRate(note(Pitch::C, 5)), 3546895.0 / 428, 1e-9);
    EXPECT_NEAR(playbackRate(note(Pitch::C, 2)), 3546895.0 / 3424, 1e-9);
    EXPECT_NEAR(playbackRate(note(Pitch::A, 7)), 3546895.0 / 63, 1e-9);
    // Numbers just outside the note range give a rate of 0, not a rate carried on from the table.
    EXPECT_EQ(playbackRate(highestNote + 1), 0.0);
    EXPECT_EQ(playbackRate(-1), 0.0);
}

// Empty rows before the first note are silent, an empty row after a note holds it, a cut row
// silences it until the next note.
TEST(Mo3Render, EmptyRowsHoldOrStaySilentAndCutRowsSilence) {
    const int c4 = note(Pitch::C, 4);
    const int a4 = note(Pitch::A, 4);
    // The value is what is written in the row and soundingNote is what should be heard there,
    // which differ when an empty row carries on an earlier note.
    struct Row {
        int value;
        int soundingNote;  // noNote: the row must be silent
    };
    const std::vector<Row> rows = {
        {noNote, noNote}, {noNote, noNote}, {c4, c4},         {noNote, c4}, {noNote, c4},
        {cutNote, noNote}, {noNote, noNote}, {a4, a4},        {noNote, a4}, {cutNote, noNote},
    };
    std::vector<int> values;
    for (const Row& row : rows) values.push_back(row.value);
    const std::vector<float> audio = renderWhole(testToneModule(values), rows.size() * testToneRowSeconds);
    ASSERT_EQ(audio.size(), rows.size() * rowFrames);
    // Row 2 is the first with a note, so it supplies the reference level. The check after it
    // guards the division further down and shows that the module makes sound at all, without which
    // the silent rows would prove nothing.
    const double toneLevel = test::rms(audio, rowBegin(2), rowEnd(2));
    ASSERT_GT(toneLevel, 0.05);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const double level = test::rms(audio, rowBegin(index), rowEnd(index));
        if (rows[index].soundingNote == noNote) {
            EXPECT_LT(level, 1e-4) << "row " << index << " should be silent, level " << level;
            // A silent row has no zero crossings to measure, so the pitch and level checks are
            // skipped.
            continue;
        }
        const double expected = testToneFrequency(rows[index].soundingNote);
        const double measured = test::risingCrossingFrequency(audio, rowBegin(index), rowEnd(index));
        EXPECT_NEAR(measured / expected, 1.0, 0.002)
            << "row " << index << ": expected " << expected << " Hz, measured " << measured;
        // C-4 and A-4 can share one reference level because the rms of a square wave does not
        // depend on its pitch.
        EXPECT_NEAR(level / toneLevel, 1.0, 0.02) << "row " << index << " level " << level << " vs " << toneLevel;
    }
}

// A one-cycle looped sample sounds as long as its note holds; the same length without a loop
// stops at its end.
TEST(Mo3Render, LoopedSampleKeepsSoundingAndOneShotStops) {
    const int c4 = note(Pitch::C, 4);
    const std::size_t oneShotFrames = 2072;  // half a second at C-4's 4143.5 frames per second
    // Starting from a copy of the looped sample keeps its other settings equal, so the two cases
    // differ in their frames and loop alone.
    Sample oneShot = squareLoop();
    oneShot.loop.reset();
    oneShot.pcm.clear();
    for (std::size_t frame = 0; frame < oneShotFrames; ++frame) {
        // Half a cycle at 100 and half at -100 repeats the square over the whole length, which
        // gives the one-shot a steady level until its last frame.
        oneShot.pcm.push_back(frame % testToneCycleFrames < testToneCycleFrames / 2 ? 100 : -100);
    }
    struct Case {
        const char* name;
        Sample sample;
        bool soundsAtEnd;
    };
    const std::vector<Case> cases = {{"looped 32 frames", squareLoop(), true}, {"one-shot 0.5 s", oneShot, false}};
    const int heldRows = 30;  // 3.6 s, over a hundred thousand times the loop's length
    for (const Case& item : cases) {
        std::vector<Cell> rows = {strike(c4)};
        // The strike stays in row 0 and the remaining 29 rows are filled with holds, so nothing
        // restarts the sample.
        rows.resize(heldRows, hold());
        const std::vector<float> audio = renderWhole(oneChannel(rows, {item.sample}), heldRows * 0.12);
        ASSERT_EQ(audio.size(), heldRows * rowFrames) << item.name;
        const double start = test::rms(audio, rowBegin(0), rowEnd(0));
        const double end = test::rms(audio, rowBegin(heldRows - 1), rowEnd(heldRows - 1));
        EXPECT_GT(start, 0.05) << item.name;
        if (item.soundsAtEnd) {
            EXPECT_NEAR(end / start, 1.0, 0.02) << item.name << ": level at the end " << end << ", at the start " << start;
            // Level alone would not reveal a loop of the wrong length. With 33 frames in place of
            // 32 the tone would be as loud but 3 % flat, well outside the 0.2 % allowed here.
            const double measured = test::risingCrossingFrequency(audio, rowBegin(heldRows - 1), rowEnd(heldRows - 1));
            EXPECT_NEAR(measured / testToneFrequency(c4), 1.0, 0.002) << item.name << ": " << measured << " Hz";
        } else {
            EXPECT_LT(end, 1e-4) << item.name << ": level at the end " << end;
            // The sample ends at 0.5 s, inside row 4, which spans 0.48 to 0.60 s. Row 3 must
            // therefore still sound and row 5 must be silent, while row 4 itself is left unjudged.
            EXPECT_GT(test::rms(audio, rowBegin(3), rowEnd(3)), 0.05) << item.name << " ended early";
            EXPECT_LT(test::rms(audio, rowBegin(5), rowEnd(5)), 1e-4) << item.name << " sounds past 0.6 s";
        }
    }
}

// Each periodic wave, looped, sounds at the note's pitch; its level follows its shape (a square
// of peak p has rms p, a triangle or saw p / sqrt 3).
TEST(Mo3Render, SynthesisedWavesSoundAtTheNotesPitch) {
    struct Case {
        Waveform wave;
        const char* name;
        double rmsOverPeak;
    };
    // The square has to stay first: its level is the divisor for all three cases, and squareLevel
    // is 0 until it has been measured.
    const std::vector<Case> cases = {{Waveform::square, "square", 1.0},
                                     {Waveform::triangle, "triangle", 1 / std::sqrt(3.0)},
                                     {Waveform::saw, "saw", 1 / std::sqrt(3.0)}};
    const int a4 = note(Pitch::A, 4);
    double squareLevel = 0;
    for (const Case& item : cases) {
        const Sample sample = loopedTone(item.name, item.wave, 64, 2, 1, 100, 0);
        const std::vector<float> audio = renderWhole(oneChannel({strike(a4), hold()}, {sample}), 0.24);
        // The 64 is the cycle length passed to loopedTone above and must change with it. For A-4
        // this gives about 109 Hz.
        const double expected = playbackRate(a4) / 64;
        // The window runs from the first row into the second without a gap, because the hold
        // continues the note. That gives about 24 cycles to average over.
        const double measured = test::risingCrossingFrequency(audio, rowBegin(0), rowEnd(1));
        EXPECT_NEAR(measured / expected, 1.0, 0.002) << item.name << ": expected " << expected << " Hz, measured " << measured;
        const double level = test::rms(audio, rowBegin(0), rowEnd(1));
        if (item.wave == Waveform::square) squareLevel = level;
        EXPECT_NEAR(level / squareLevel, item.rmsOverPeak, 0.03) << item.name << " level " << level;
    }
}

TEST(Mo3Render, NoiseBurstDiesAway) {
    const Sample burst = decayingSound(Voice{Waveform::noise, 32, 8000, 120, 8, 400, 5}, "burst");
    const std::vector<float> audio = renderWhole(oneChannel({strike(note(Pitch::C, 5)), hold()}, {burst}), 0.24);
    // At C-5 the sample plays 8287 frames per second: a half-life of 400 frames is 48 ms.
    const std::size_t window = renderRate / 50;
    const double first = test::rms(audio, 0, window);
    // 100 ms is about 829 sample frames, or 2.07 half-lives, so the level should have dropped to
    // roughly 0.24 of the first window. The bounds below, 0.125 and 0.4, bracket that value.
    const double later = test::rms(audio, 5 * window, 6 * window);  // 100..120 ms: two half-lives on
    EXPECT_GT(first, 0.05);
    EXPECT_GT(later, first / 8) << "first 20 ms " << first << ", at 100 ms " << later;
    EXPECT_LT(later, first / 2.5) << "first 20 ms " << first << ", at 100 ms " << later;
    // For noise the result is no pitch but the mean rate of upward zero crossings over the first
    // 80 ms.
    const double crossings = test::risingCrossingFrequency(audio, 0, 4 * window);
    EXPECT_GT(crossings, 100.0) << "noise should cross zero often";
}

// ---- Effects, measured tick by tick at speed 6, tempo 125 (20 ms ticks) ----
std::size_t tickBegin(int row, int tick) { return row * rowFrames + tick * tickFrames + 48; }
// Together with tickBegin this leaves 896 of a tick's 960 frames: 48 are dropped at the start and
// 16 at the end. Tick 0 of row 1 is measured from 5808 to 6704.
std::size_t tickEnd(int row, int tick) { return row * rowFrames + (tick + 1) * tickFrames - 16; }

// Both vectors run through the ticks in playing order, six to a row, so tick t of row r is at
// index 6 * r + t. A tick without two rising crossings has frequency 0.
struct TickFacts {
    std::vector<double> level;
    std::vector<double> frequency;
};

// The whole pattern is rendered once and then cut into ticks. The fixed six ticks hold as long as
// the rows contain no speed change.
TickFacts measureTicks(const std::vector<Cell>& rows) {
    const std::vector<float> audio = renderWhole(oneChannel(rows, {squareLoop()}), rows.size() * 0.12);
    TickFacts facts;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (int tick = 0; tick < 6; ++tick) {
            facts.level.push_back(test::rms(audio, tickBegin(row, tick), tickEnd(row, tick)));
            facts.frequency.push_back(test::risingCrossingFrequency(audio, tickBegin(row, tick), tickEnd(row, tick)));
        }
    }
    return facts;
}

// A tick lasts 20 ms, so the note must be high for its pitch to be measured within one. C-6 sounds
// at about 518 Hz and fits more than nine cycles in a tick's window, where C-4 would fit just over
// two.
const int c6 = note(Pitch::C, 6);

// The reference is a plain note without effects, which the tests treat as volume 64. It is read
// from tick 1, clear of the ramp at the note's start, and rendered once, on the first call.
double full() {
    static const double level = measureTicks({strike(c6)}).level.at(1);
    return level;
}

TEST(Mo3Effects, VolumeEffectsSetTheLevelTickByTick) {
    struct Case {
        const char* name;
        std::vector<Cell> rows;
        std::vector<double> volumes;  // expected volume 0..64 of each tick of the second row
    };
    // Slides skip the first tick of a row and act on the other five: down by 4 from 64 ends at 44,
    // and up by 8 from 16 ends at 56. The upward case starts from 16 because a note at 64 could
    // not rise.
    const std::vector<Case> cases = {
        {"setVolume 32", {strike(c6), hold({EffectKind::setVolume, 32})}, {32, 32, 32, 32, 32, 32}},
        {"setVolume 0", {strike(c6), hold({EffectKind::setVolume, 0})}, {0, 0, 0, 0, 0, 0}},
        {"volumeSlideDown 4", {strike(c6), hold({EffectKind::volumeSlideDown, 4})}, {64, 60, 56, 52, 48, 44}},
        {"volumeSlideUp 8",
         {strike(c6, {EffectKind::setVolume, 16}), hold({EffectKind::volumeSlideUp, 8})},
         {16, 24, 32, 40, 48, 56}},
    };
    ASSERT_GT(full(), 0.05);
    for (const Case& item : cases) {
        const TickFacts facts = measureTicks(item.rows);
        for (int tick = 0; tick < 6; ++tick) {
            const double expected = full() * item.volumes[tick] / 64;
            // The tolerance is a share of the full level, not of the expected one, so that it also
            // works where 0 is expected. The smallest slide step, 4 of 64, is over 6 % of full and
            // stands clear of it.
            EXPECT_NEAR(facts.level.at(6 + tick), expected, 0.01 * full())
                << item.name << " tick " << tick << ": expected level " << expected << ", measured " << facts.level.at(6 + tick);
        }
    }
}

TEST(Mo3Effects, PitchEffectsMoveTheNoteTickByTick) {
    const double base = testToneFrequency(c6);
    // Portamento moves the Amiga period (214 for C-6) by the parameter on every tick but the first.
    const auto periodFrequency = [](int period) { return 3546895.0 / period / testToneCycleFrames; };
    const double third = base * std::exp2(3 / 12.0);
    const double fifth = base * std::exp2(7 / 12.0);
    struct Case {
        const char* name;
        Effect effect;
        std::vector<double> frequencies;  // expected frequency of each tick of the first row
        double tolerance;
    };
    // The arpeggio parameter holds two semitone offsets, 3 in the high hex digit and 7 in the low,
    // and the ticks cycle through base, third and fifth. The portamento lists follow the period:
    // 214 less five steps of 4 is 194, and 214 plus five steps of 8 is 254.
    const std::vector<Case> cases = {
        {"arpeggio 0x37", {EffectKind::arpeggio, 0x37}, {base, third, fifth, base, third, fifth}, 0.004},
        {"portaUp 4", {EffectKind::portaUp, 4},
         {base, periodFrequency(210), periodFrequency(206), periodFrequency(202), periodFrequency(198), periodFrequency(194)},
         0.004},
        {"portaDown 8", {EffectKind::portaDown, 8},
         {base, periodFrequency(222), periodFrequency(230), periodFrequency(238), periodFrequency(246), periodFrequency(254)},
         0.004},
    };
    for (const Case& item : cases) {
        const TickFacts facts = measureTicks({strike(c6, item.effect)});
        for (int tick = 0; tick < 6; ++tick) {
            // The smallest step tested, from period 214 to 210, shifts the pitch by 1.9 %, so a
            // tolerance of 0.4 % tells a moved tick from an unmoved one.
            EXPECT_NEAR(facts.frequency.at(tick) / item.frequencies[tick], 1.0, item.tolerance)
                << item.name << " tick " << tick << ": expected " << item.frequencies[tick] << " Hz, measured "
                << facts.frequency.at(tick);
        }
    }
}

TEST(Mo3Effects, VibratoSwingsAroundTheNote) {
    const double base = testToneFrequency(c6);
    const Effect vibrato{EffectKind::vibrato, 0x48};
    // The effect is repeated on the held rows so that the swing goes on through all 18 ticks.
    const TickFacts facts = measureTicks({strike(c6, vibrato), hold(vibrato), hold(vibrato)});
    const auto [low, high] = std::minmax_element(facts.frequency.begin(), facts.frequency.end());
    // The swing must reach at least 3 %, about half a semitone, to both sides and stay within 15
    // %. A tick that fell silent would report 0 Hz and fail the lower limit.
    EXPECT_LT(*low / base, 0.97) << "lowest " << *low << " Hz around " << base;
    EXPECT_GT(*high / base, 1.03) << "highest " << *high << " Hz around " << base;
    EXPECT_GT(*low / base, 0.85) << "lowest " << *low << " Hz around " << base;
    EXPECT_LT(*high / base, 1.15) << "highest " << *high << " Hz around " << base;
}

TEST(Mo3Effects, NoteCutAndNoteDelayActOnTheirTick) {
    struct Case {
        const char* name;
        Effect effect;
        std::vector<bool> sounding;  // each tick of the first row
    };
    // The parameter is the tick on which the effect acts. A cut at 2 leaves ticks 0 and 1
    // sounding, a cut at 0 leaves none, and a delay of 3 keeps the row silent until tick 3.
    const std::vector<Case> cases = {
        {"noteCut 2", {EffectKind::noteCut, 2}, {true, true, false, false, false, false}},
        {"noteCut 0", {EffectKind::noteCut, 0}, {false, false, false, false, false, false}},
        {"noteDelay 3", {EffectKind::noteDelay, 3}, {false, false, false, true, true, true}},
    };
    for (const Case& item : cases) {
        const TickFacts facts = measureTicks({strike(c6, item.effect)});
        for (int tick = 0; tick < 6; ++tick) {
            if (item.sounding[tick]) {
                EXPECT_NEAR(facts.level.at(tick) / full(), 1.0, 0.03) << item.name << " tick " << tick;
            } else {
                EXPECT_LT(facts.level.at(tick), 0.01 * full()) << item.name << " tick " << tick << " level " << facts.level.at(tick);
            }
        }
    }
}

// ---- Timing ----
TEST(Mo3Render, DurationIsAsComposed) {
    // The lambda replaces the test tone's patterns with one per entry in rows, each that many rows
    // long. At least one entry is needed, since the single note goes into pattern 0.
    const auto module = [](int speed, int tempo, std::vector<int> rows, std::vector<int> orders) {
        Module result = testToneModule({note(Pitch::C, 4)});
        result.speed = speed;
        result.tempo = tempo;
        result.patterns.clear();
        for (int count : rows) result.patterns.emplace_back(count, 1);
        result.patterns.at(0).at(0, 0) = strike(note(Pitch::C, 4));
        result.orders = std::move(orders);
        return result;
    };
    struct Case {
        const char* name;
        Module module;
        double seconds;
    };
    // A tick lasts 2.5 / tempo seconds and a row lasts speed ticks, so speed 3 or tempo 250 each
    // halve the 0.12 s row to 0.06 s. Orders 0 1 0 play 32 + 16 + 32 = 80 rows.
    std::vector<Case> cases = {
        {"64 rows at speed 6, tempo 125", module(6, 125, {64}, {0}), 64 * 0.12},
        {"speed 3", module(3, 125, {64}, {0}), 64 * 0.06},
        {"tempo 250", module(6, 250, {64}, {0}), 64 * 0.06},
        {"orders 0 1 0 of 32 and 16 rows", module(6, 125, {32, 16}, {0, 1, 0}), 80 * 0.12},
        {"setSpeed 12 from row 16", module(6, 125, {64}, {0}), 16 * 0.12 + 48 * 0.24},
        {"setTempo 250 in the second order", module(6, 125, {16, 16}, {0, 1}), 16 * 0.12 + 16 * 0.06},
    };
    // Cases 4 and 5 are picked by position, so the list's order matters. A change counts from the
    // row that holds it: speed 12 from row 16 gives 1.92 s + 11.52 s = 13.44 s.
    cases[4].module.patterns[0].at(16, 0).effect = {EffectKind::setSpeed, 12};
    cases[5].module.patterns[1].at(0, 0).effect = {EffectKind::setTempo, 250};
    for (const Case& item : cases) {
        // The model's own duration and libopenmpt's are both held to the same hand count, so an
        // error shared by the two would still show.
        EXPECT_NEAR(composedDuration(item.module), item.seconds, 1e-9) << item.name;
        RenderedModule rendered(writeMo3(item.module));
        ASSERT_TRUE(rendered.loaded()) << item.name;
        EXPECT_NEAR(rendered.duration(), item.seconds, 1e-3)
            << item.name << ": libopenmpt says " << rendered.duration() << " s, composed " << item.seconds;
    }
}

}  // namespace
}  // namespace brask::mo3
