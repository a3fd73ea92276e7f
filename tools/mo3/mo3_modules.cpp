// The project's own modules: the test tone and the castle's background tune.
#include <array>
#include <sstream>
#include <utility>

#include "tools/mo3/mo3.h"

namespace brask::mo3 {

// Builds modules as plain data: a test tone with one row per entry of the caller's list, and a
// tune assembled from a table of sections. For the tune, note names become one value per row, then
// the write functions fill one pattern per section, each call on a channel of its own. All
// melodies are parsed before any pattern is written, because a section's echo opens with the end
// of the section before it. The sample constants are indexes into the list tuneSamples returns, so
// both must keep the same order.
Module testToneModule(const std::vector<int>& rows) {
    Module module;
    module.title = "test tone";
    module.channels = 1;
    // Six ticks of 2.5 / 125 = 0.02 s make the 0.12 s row that testToneRowSeconds promises, so
    // speed, tempo and that constant change together.
    module.speed = 6;
    module.tempo = 125;
    // The single cycle is the whole loop, which therefore starts at frame 0; any attack above 0
    // would make loopedTone throw.
    module.samples.push_back(loopedTone("square", Waveform::square, testToneCycleFrames, 1, 1, 100, 0));
    // An empty list gives a pattern of no rows here; it is validateModule that refuses it later.
    Pattern pattern(static_cast<int>(rows.size()), 1);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        Cell& cell = pattern.at(static_cast<int>(row), 0);
        cell.note = rows[row];
        if (rows[row] != noNote && rows[row] != cutNote) cell.sample = 0;
    }
    module.patterns.push_back(std::move(pattern));
    module.orders = {0};
    return module;
}

// One cycle takes 32 frames, so C-4 (note 36) at about 4143.6 frames a second sounds at about
// 129.5 Hz. A note out of range gives 0.
double testToneFrequency(int note) { return playbackRate(note) / testToneCycleFrames; }

namespace {

// ---- The castle tune ----
// D minor at speed 8, tempo 125: a row lasts 0.16 s, a beat four rows, a chord sixteen rows and
// a pattern four chords. The harmonic minor's A major and the G sharp and E flat that brush
// past it give the eeriness; the echo a dotted beat behind the melody gives the hall.
constexpr int tuneChannels = 5;
// These numbers also index the panning list in castleTune, which puts the melody left of centre
// (96) and its echo right (176).
constexpr int melodyChannel = 0;
constexpr int echoChannel = 1;
constexpr int chordChannel = 2;
constexpr int bassChannel = 3;
constexpr int drumChannel = 4;

constexpr int leadSample = 0;
constexpr int echoSample = 1;
constexpr int shimmerSample = 2;
constexpr int bassSample = 3;
constexpr int kickSample = 4;
constexpr int hatSample = 5;

constexpr int rowsPerChord = 16;
constexpr int chordsPerPattern = 4;
constexpr int rowsPerPattern = rowsPerChord * chordsPerPattern;
constexpr int echoDelayRows = 3;

struct Chord {
    Pitch root;
    bool minor;
};

struct Section {
    std::array<Chord, chordsPerPattern> chords;
    std::array<const char*, chordsPerPattern> melody;  // 16 note names per chord
    // False keeps the drums out until row 32, where the third chord starts.
    bool drumsFromStart;
};

// Pitch has sharps only, so B flat is written as A sharp and E flat as D sharp.
constexpr Chord Dm{Pitch::D, true}, Gm{Pitch::G, true}, Bb{Pitch::As, false}, A{Pitch::A, false},
    Eb{Pitch::Ds, false};

// The melody line at a position is played over the chord at the same position, so it needs 16
// words, rests included, to stay in step with the harmony.
const std::array<Section, 4> sections = {{
    {{Dm, Dm, Bb, A},
     {"A-5 ... ... ... ... ... ... ... D-6 ... ... ... C-6 ... A-5 ...",
      "F-5 ... ... ... ... ... E-5 ... F-5 ... G-5 ... A-5 ... ... ...",
      "D-6 ... ... ... ... ... ... ... A#5 ... ... ... F-5 ... ... ...",
      "E-5 ... ... ... ... ... ... ... C#5 ... ... ... ^^^ ... ... ..."},
     false},
    {{Dm, Gm, Bb, A},
     {"D-5 ... F-5 ... A-5 ... ... ... G#5 ... A-5 ... ... ... ... ...",
      "A#5 ... ... ... A-5 ... G-5 ... ... ... D-5 ... ... ... ... ...",
      "F-5 ... ... ... G-5 ... A-5 ... A#5 ... ... ... A-5 ... ... ...",
      "G-5 ... ... ... F-5 ... ... ... E-5 ... ... ... ... ... ^^^ ..."},
     true},
    {{Gm, Dm, Eb, A},
     {"G-5 ... ... ... A#5 ... ... ... D-6 ... ... ... ... ... C-6 ...",
      "A-5 ... ... ... ... ... ... ... F-5 ... ... ... ... ... ... ...",
      "G-5 ... ... ... A#5 ... ... ... D#6 ... ... ... D-6 ... ... ...",
      "C#6 ... ... ... ... ... ... ... E-6 ... ... ... ^^^ ... ... ..."},
     true},
    {{Dm, Bb, Gm, A},
     {"F-6 ... ... ... E-6 ... D-6 ... ... ... ... ... A-5 ... ... ...",
      "A#5 ... ... ... A-5 ... F-5 ... ... ... ... ... D-5 ... ... ...",
      "G-5 ... ... ... A#5 ... A-5 ... G-5 ... F-5 ... E-5 ... ... ...",
      "C#5 ... ... ... ... ... ... ... ... ... ... ... ^^^ ... ... ..."},
     true},
}};

// The melody of a section as one note (or noNote, cutNote) per row.
std::vector<int> melodyRows(const Section& section) {
    std::vector<int> rows;
    for (const char* line : section.melody) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const std::optional<int> parsed = parseNoteName(word);
            if (!parsed) throw std::logic_error("castle tune: bad note name " + word);
            rows.push_back(*parsed);
        }
    }
    if (rows.size() != rowsPerPattern) throw std::logic_error("castle tune: a section is not 64 rows");
    return rows;
}

// A held note wavers for three rows, then fades a little each row until the next one.
void writeMelody(Pattern& pattern, int channel, int sample, const std::vector<int>& rows, int firstRow,
                 int sinceNote) {
    // sinceNote counts the rows since the last note, and -1000 means none is sounding: 64 rows
    // cannot bring it up to 1, so silent rows get no effect.
    for (int row = firstRow; row < rowsPerPattern; ++row) {
        Cell& cell = pattern.at(row, channel);
        const int value = rows[row - firstRow];
        if (value == noNote) {
            ++sinceNote;
            if (sinceNote >= 1 && sinceNote <= 3) cell.effect = {EffectKind::vibrato, 0x32};
            // At speed 8 a slide of 1 acts on seven ticks, so it takes 7 off the volume per row.
            // The opening A-5 starts at 48, wavers on rows 1 to 3 and falls over rows 4 to 7 to
            // 20, before D-6 strikes on row 8.
            if (sinceNote > 3) cell.effect = {EffectKind::volumeSlideDown, 1};
            continue;
        }
        cell.note = value;
        if (value != cutNote) cell.sample = sample;
        sinceNote = value == cutNote ? -1000 : 0;
    }
}

void writeChords(Pattern& pattern, const Section& section) {
    for (int chord = 0; chord < chordsPerPattern; ++chord) {
        const Chord& harmony = section.chords[chord];
        for (int offset = 0; offset < rowsPerChord; ++offset) {
            Cell& cell = pattern.at(chord * rowsPerChord + offset, chordChannel);
            if (offset == 0) {
                cell.note = note(harmony.root, 4);
                cell.sample = shimmerSample;
            }
            // An effect lasts for its own row, so it is written on all sixteen, while the looped
            // sample needs striking just once. The digits are semitones above the root: D minor at
            // 38 gives 38, 41, 45 with 0x37, and a major chord has its third at 4 instead.
            cell.effect = {EffectKind::arpeggio, harmony.minor ? 0x37 : 0x47};
        }
    }
}

// A heartbeat: the root twice, again on the half bar, then the fifth below it.
void writeBass(Pattern& pattern, const Section& section) {
    for (int chord = 0; chord < chordsPerPattern; ++chord) {
        const int root = note(section.chords[chord].root, 3);
        const int base = chord * rowsPerChord;
        // Five semitones below the root is the chord's fifth an octave down: D-3 (26) gives A-2
        // (21).
        for (const auto& [offset, value] : {std::pair{0, root}, {3, root}, {8, root}, {12, root - 5}}) {
            Cell& cell = pattern.at(base + offset, bassChannel);
            cell.note = value;
            cell.sample = bassSample;
        }
    }
}

void writeDrums(Pattern& pattern, const Section& section) {
    // Half a pattern is 32 rows, a whole number of chords, so a late entry still begins on the
    // kick.
    const int firstRow = section.drumsFromStart ? 0 : rowsPerPattern / 2;
    for (int row = firstRow; row < rowsPerPattern; ++row) {
        Cell& cell = pattern.at(row, drumChannel);
        switch (row % rowsPerChord) {
            case 0:
            case 8:
                // Pitch sets how fast the noise is played. At C-3 the kick's 1500 frames last
                // about 0.72 s; the hat at C-6 runs eight times as fast, and its 2400 frames last
                // about 0.14 s.
                cell.note = note(Pitch::C, 3);
                cell.sample = kickSample;
                break;
            case 4:
            case 12:
                cell.note = note(Pitch::C, 6);
                cell.sample = hatSample;
                break;
            case 14:
                cell.note = note(Pitch::C, 6);
                cell.sample = hatSample;
                // Overrides the hat's default volume of 20, making this stroke a soft one between
                // the beats.
                cell.effect = {EffectKind::setVolume, 8};
                break;
            default:
                break;
        }
    }
}

std::vector<Sample> tuneSamples() {
    std::vector<Sample> samples;
    // Eight cycles are 256 frames and the last four loop, from frame 128, which leaves room for
    // the 48-frame attack. The shimmer below does the same with a loop from frame 64 and an attack
    // of 32.
    Sample lead = loopedTone("lead", Waveform::triangle, 32, 8, 4, 110, 48);
    lead.volume = 48;
    samples.push_back(lead);
    Sample echo = lead;
    echo.name = "echo";
    echo.volume = 20;
    samples.push_back(echo);
    Sample shimmer = loopedTone("shimmer", Waveform::square, 32, 4, 2, 60, 32);
    shimmer.volume = 14;
    samples.push_back(shimmer);

    // The values follow Voice's field order: wave, cycle, frames, amplitude, attack, half-life,
    // seed. With a half-life of 500, the 2048 frames end about four halvings down, near 6 % of the
    // peak, so the end of the sample is hardly heard as a cut.
    Voice bass{Waveform::saw, 32, 2048, 100, 16, 500, 1};
    Sample bassSound = decayingSound(bass, "bass");
    bassSound.volume = 40;
    samples.push_back(bassSound);

    // A cycle of 256 holds each noise value for 8 frames, which makes the kick darker than the
    // hat, whose value changes on every frame.
    Voice kick{Waveform::noise, 256, 1500, 120, 4, 150, 7};
    samples.push_back(decayingSound(kick, "kick"));
    Voice hat{Waveform::noise, 32, 2400, 80, 2, 200, 11};
    Sample hatSound = decayingSound(hat, "hat");
    hatSound.volume = 20;
    samples.push_back(hatSound);
    return samples;
}

}  // namespace

Module castleTune() {
    Module module;
    module.title = "Tombreel";
    module.channels = tuneChannels;
    module.speed = 8;
    module.tempo = 125;
    module.panning = {96, 176, 128, 128, 112};
    module.samples = tuneSamples();

    std::vector<std::vector<int>> melodies;
    for (const Section& section : sections) melodies.push_back(melodyRows(section));
    for (std::size_t index = 0; index < sections.size(); ++index) {
        Pattern pattern(rowsPerPattern, tuneChannels);
        writeMelody(pattern, melodyChannel, leadSample, melodies[index], 0, -1000);
        // The echo's first rows carry the end of the section before, as the song loops.
        const std::vector<int>& before = melodies[(index + sections.size() - 1) % sections.size()];
        // Melody row r lands on echo row r + 3. The second section ends with a cut on row 14, so
        // the third section's echo opens with a hold, that cut and a hold. Dropping the last three
        // rows of the current melody keeps the list at 64.
        std::vector<int> echoRows(before.end() - echoDelayRows, before.end());
        echoRows.insert(echoRows.end(), melodies[index].begin(), melodies[index].end() - echoDelayRows);
        writeMelody(pattern, echoChannel, echoSample, echoRows, 0, -1000);
        writeChords(pattern, sections[index]);
        writeBass(pattern, sections[index]);
        writeDrums(pattern, sections[index]);
        module.patterns.push_back(std::move(pattern));
        module.orders.push_back(static_cast<int>(index));
    }
    return module;
}

}  // namespace brask::mo3
