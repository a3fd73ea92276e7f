// MO3 writing: a small MOD-style module model (channels, orders, patterns, 8-bit samples
// synthesised in code), a writer that turns it into an MO3 file libopenmpt loads as type "mo3",
// and the project's ready-made modules (the castle tune and test tones).
//
// Everything here is plain data and pure functions except describeModule, which loads a file
// with libopenmpt. No function keeps state; any thread may call any of them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brask::mo3 {

// ---- Notes ----------------------------------------------------------------------------------
// Note numbers are the file's own: 0 is C-1 in the names libopenmpt shows, so
// note(Pitch::C, 4) == 36. The file can hold notes up to B-9, but above B-7 the player's pitch
// was not measured to follow playbackRate, so the model stops there. Two special values stand
// in a cell's note instead of a number.
enum class Pitch { C, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };
constexpr int lowestNote = 0;
constexpr int highestNote = 83;
constexpr int noNote = -1;   // the cell leaves the channel's current note sounding
constexpr int cutNote = -2;  // the channel falls silent at the start of the row

constexpr int note(Pitch pitch, int octave) { return (octave - 1) * 12 + static_cast<int>(pitch); }

// "C-4", "C#4", "A#5" (letter, '-' or '#', octave digit 1..9) give note numbers; "..." gives
// noNote and "^^^" gives cutNote. Anything else, or a note above B-7, gives std::nullopt.
std::optional<int> parseNoteName(const std::string& text);

// The sample frames per second a note plays at, in Hz. Fixed by the file's MOD origin: the
// player turns notes into Amiga periods, so semitones are not exactly equal-tempered (up to
// 0.35 % off to B-6, up to 1.3 % above it).
double playbackRate(int note);

// ---- Patterns -------------------------------------------------------------------------------
enum class EffectKind {
    none,
    arpeggio,         // param 0xXY: the note, +X and +Y semitones in turn, one per tick
    portaUp,          // param 1..255: pitch rises each tick after the first
    portaDown,        // param 1..255: pitch falls each tick after the first
    vibrato,          // param 0xSD: speed S, depth D; 0 goes on with the last values
    volumeSlideUp,    // param 1..15: volume rises by that much each tick after the first
    volumeSlideDown,  // param 1..15: volume falls by that much each tick after the first
    setVolume,        // param 0..64
    setSpeed,         // param 1..31 ticks per row, from this row on
    setTempo,         // param 32..255; a tick lasts 2.5 / tempo seconds, from this row on
    noteCut,          // param 0..15: silence after that many ticks of the row
    noteDelay,        // param 0..15: the row's note starts after that many ticks
};

struct Effect {
    EffectKind kind = EffectKind::none;
    int param = 0;
};

struct Cell {
    int note = noNote;  // a note number, noNote or cutNote
    int sample = -1;    // 0-based index into Module::samples, or -1 for none
    Effect effect;
};

// rows x channels cells, row-major. Rows: 1..256.
struct Pattern {
    Pattern(int rowCount, int channelCount);
    // Throws std::out_of_range outside the pattern.
    Cell& at(int row, int channel);
    const Cell& at(int row, int channel) const;

    int rows;
    int channels;
    std::vector<Cell> cells;
};

// ---- Samples --------------------------------------------------------------------------------
struct Loop {
    std::uint32_t start = 0;  // first frame of the loop
    std::uint32_t end = 0;    // one past its last frame
};

struct Sample {
    std::string name;               // up to 22 bytes, no NUL
    std::vector<std::int8_t> pcm;   // signed 8-bit mono frames, 1..131070 of them
    int volume = 64;                // default volume 0..64
    std::optional<Loop> loop;       // none: the sample plays once and stops
};

enum class Waveform { square, triangle, saw, noise };

// What to synthesise. Lengths in frames; amplitude is the peak in 8-bit units (1..127).
struct Voice {
    Waveform wave = Waveform::square;
    int cycleFrames = 32;       // frames per cycle (periodic waves); noise holds each random
                                // value for cycleFrames / 32 frames (at least 1), so it darkens
                                // as cycles lengthen
    int frames = 32;
    int amplitude = 100;
    int attackFrames = 0;       // linear rise from silence
    double halfLifeFrames = 0;  // exponential fall after the attack; 0 keeps the level
    std::uint32_t seed = 1;     // noise only; equal seeds give equal samples
};

// The voice's frames. Throws std::invalid_argument for lengths or amplitudes out of range.
std::vector<std::int8_t> synthesise(const Voice& voice);

// A sample whose whole last `loopCycles` cycles loop, so it sounds for as long as a note holds.
Sample loopedTone(const std::string& name, Waveform wave, int cycleFrames, int cycles,
                  int loopCycles, int amplitude, int attackFrames);

// A sample that plays once and dies away (a pluck or a drum hit).
Sample decayingSound(const Voice& voice, const std::string& name);

// ---- Modules --------------------------------------------------------------------------------
struct Module {
    std::string title;             // up to 20 bytes, no NUL
    int channels = 4;              // 1..64
    int speed = 6;                 // ticks per row at the start, 1..31
    int tempo = 125;               // 32..255
    std::vector<int> orders;       // 1..256 pattern numbers, played in turn, then from the start
    std::vector<Pattern> patterns; // 1..254
    std::vector<Sample> samples;   // 1..31
    std::vector<int> panning;      // per channel 0 (left) .. 255 (right); empty: alternating
};

// Thrown by writeMo3 for a module it cannot write; what() names the first fault found.
struct InvalidModule : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Throws InvalidModule when the module breaks a limit stated above.
void validateModule(const Module& module);

// The whole MO3 file (version 5, samples as raw 8-bit PCM).
std::vector<std::uint8_t> writeMo3(const Module& module);

// Seconds from the first row to the end of the last order, following setSpeed and setTempo.
// Throws InvalidModule as writeMo3 does.
double composedDuration(const Module& module);

// ---- Ready-made modules ---------------------------------------------------------------------
// One channel, one looped square wave of testToneCycleFrames frames, speed 6 at tempo 125 (a
// row lasts 0.12 s), one row per entry of `rows`: a note number starts the tone at that pitch,
// noNote lets the previous row go on, cutNote silences it. 1..256 rows.
constexpr int testToneCycleFrames = 32;
constexpr double testToneRowSeconds = 0.12;
Module testToneModule(const std::vector<int>& rows);

// The frequency in Hz the test tone sounds at for a note.
double testToneFrequency(int note);

// The game's background tune: five channels (melody, its echo, a shimmering chord, bass and
// a noise drum), in D minor, about 41 seconds before it starts again.
Module castleTune();

// ---- Reading back ---------------------------------------------------------------------------
struct ModuleDescription {
    std::string type;  // libopenmpt's short type name, e.g. "mo3"
    std::string title;
    double durationSeconds = 0;
    int channels = 0;
};

// Loads any module file libopenmpt reads. Throws std::runtime_error with libopenmpt's message
// when it cannot.
ModuleDescription describeModule(const std::vector<std::uint8_t>& fileBytes);

}  // namespace brask::mo3
