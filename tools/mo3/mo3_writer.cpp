// The MO3 writer. What the player makes of each field was measured by rendering small files with
// libopenmpt 0.6.9 (48 kHz, one looped 32-frame square wave) and timing the zero crossings:
//
// - Notes: a note command's value 36 shows as C-4 and plays the sample at 4143.5 frames/s; each
//   value up is one semitone, 0 is C-1, 107 is B-9, 108..119 show as empty, 254 cuts the note
//   and 255 is a key-off that a song without instruments ignores (the tone went on).
// - The rates follow Amiga periods, not equal temperament: rate = 3546895 / period, with the
//   three-octave table below for 36..71, doubled periods below it and halved (rounded down)
//   above it. The measured rates matched that to 0.05 % from 0 to 83. Up to 71 they lie within
//   0.35 % of equal temperament; above 71 the rounding makes it up to 1.2 %.
//   Above 83 the measurements scattered, so the model stops.
// - The sample's 32-bit "fine-tune" field: 128 leaves the pitch alone, 144 raised it by an
//   eighth of a semitone, 0 lowered it by a semitone. We always write 128.
// - An event byte's high nibble repeats the whole event over that many rows: a note in a
//   2-row event is struck on both rows. An event with no commands is that many empty rows, and
//   empty rows before the first note rendered as exact silence.
// - Effects are the MOD effect number plus 3 as the command kind, with the MOD parameter: kind
//   0x03 arpeggio (0x37 gave the note, +3 and +7 semitones on successive ticks), 0x04 and 0x05
//   portamento up and down, 0x07 vibrato, 0x0D volume slide (one step of the nibble per tick
//   after the first), 0x0F set volume (0x20 halved the amplitude), 0x11 extended (0xCx cut the
//   note after x ticks, 0xDx started it after x ticks), 0x12 speed (< 0x20) or tempo. A pattern
//   break (0x10) takes its row in BCD, as in MOD files.
// - Loop end is one past the last looped frame (a 32-frame loop of a 32-frame cycle kept its
//   pitch; a 31-frame loop raised it by 32/31). A sample without the loop flag falls silent at
//   its end.
// - The header's global volume made no difference for a song of MOD origin.
// - libopenmpt loaded 1 to 65 channels, 300 orders, 257-row patterns and 100 samples, but a
//   cell's sample byte of 255 played nothing. The model keeps inside what was seen to work:
//   64 channels (the header's tables), 256 orders, 256 rows, 254 patterns (order bytes 254 and
//   255 are markers) and MOD's 31 samples of at most 131070 frames.
// - Sample flag 0x01 made a sample 16-bit and it played right; the model writes 8-bit only.
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "tools/mo3/mo3.h"

namespace brask::mo3 {

Pattern::Pattern(int rowCount, int channelCount)
    : rows(rowCount),
      channels(channelCount),
      cells(rowCount > 0 && channelCount > 0 ? static_cast<std::size_t>(rowCount) * channelCount : 0) {}

namespace {

std::size_t cellIndex(const Pattern& pattern, int row, int channel) {
    if (row < 0 || row >= pattern.rows || channel < 0 || channel >= pattern.channels) {
        throw std::out_of_range("no cell at row " + std::to_string(row) + ", channel " + std::to_string(channel));
    }
    return static_cast<std::size_t>(row) * pattern.channels + channel;
}

}  // namespace

Cell& Pattern::at(int row, int channel) { return cells.at(cellIndex(*this, row, channel)); }

const Cell& Pattern::at(int row, int channel) const { return cells.at(cellIndex(*this, row, channel)); }

std::optional<int> parseNoteName(const std::string& text) {
    if (text == "...") return noNote;
    if (text == "^^^") return cutNote;
    if (text.size() != 3) return std::nullopt;
    static constexpr std::array<int, 7> letterPitch = {9, 11, 0, 2, 4, 5, 7};  // A..G
    const char letter = text[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = letterPitch[letter - 'A'];
    if (text[1] == '#') {
        if (letter == 'E' || letter == 'B') return std::nullopt;
        ++semitone;
    } else if (text[1] != '-') {
        return std::nullopt;
    }
    if (text[2] < '1' || text[2] > '9') return std::nullopt;
    const int number = (text[2] - '1') * 12 + semitone;
    if (number > highestNote) return std::nullopt;
    return number;
}

namespace {

// Amiga periods for notes 36 (C-4) to 71 (B-6), as the player used them.
constexpr std::array<int, 36> periodTable = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};
constexpr int periodTableFirstNote = 36;
constexpr double amigaClock = 3546895.0;

int amigaPeriod(int note) {
    if (note < periodTableFirstNote) return 2 * amigaPeriod(note + 12);
    if (note >= periodTableFirstNote + 36) return amigaPeriod(note - 12) / 2;
    return periodTable[note - periodTableFirstNote];
}

}  // namespace

double playbackRate(int note) {
    if (note < lowestNote || note > highestNote) return 0.0;
    return amigaClock / amigaPeriod(note);
}

namespace {

// ---- Effects: how each kind becomes a command, and which parameters it takes. ----
struct EffectCode {
    EffectKind kind;
    std::uint8_t command;  // the MO3 command kind
    std::uint8_t base;     // added to the parameter after the shift
    int shift;             // the parameter moves this many bits up
    int minParam;
    int maxParam;
    const char* name;
};

constexpr std::array<EffectCode, 11> effectCodes = {{
    {EffectKind::arpeggio, 0x03, 0x00, 0, 1, 255, "arpeggio"},
    {EffectKind::portaUp, 0x04, 0x00, 0, 1, 255, "portaUp"},
    {EffectKind::portaDown, 0x05, 0x00, 0, 1, 255, "portaDown"},
    {EffectKind::vibrato, 0x07, 0x00, 0, 0, 255, "vibrato"},
    {EffectKind::volumeSlideUp, 0x0D, 0x00, 4, 1, 15, "volumeSlideUp"},
    {EffectKind::volumeSlideDown, 0x0D, 0x00, 0, 1, 15, "volumeSlideDown"},
    {EffectKind::setVolume, 0x0F, 0x00, 0, 0, 64, "setVolume"},
    {EffectKind::setSpeed, 0x12, 0x00, 0, 1, 31, "setSpeed"},
    {EffectKind::setTempo, 0x12, 0x00, 0, 32, 255, "setTempo"},
    {EffectKind::noteCut, 0x11, 0xC0, 0, 0, 15, "noteCut"},
    {EffectKind::noteDelay, 0x11, 0xD0, 0, 0, 15, "noteDelay"},
}};

const EffectCode* findEffectCode(EffectKind kind) {
    for (const EffectCode& code : effectCodes) {
        if (code.kind == kind) return &code;
    }
    return nullptr;
}

// ---- Limits ----
constexpr int maxChannels = 64;       // the header has 64 channel volumes and pans
constexpr std::size_t maxOrders = 256;
constexpr std::size_t maxPatterns = 254;  // order bytes 254 and 255 mark skips and the end
constexpr int maxRows = 256;
constexpr std::size_t maxSamples = 31;
constexpr std::size_t maxSampleFrames = 131070;  // a MOD sample's length is a 16-bit word count
constexpr std::size_t maxTitle = 20;
constexpr std::size_t maxSampleName = 22;
constexpr int maxVolume = 64;

[[noreturn]] void refuse(const std::string& what) { throw InvalidModule(what); }

void checkText(const std::string& text, std::size_t maxLength, const std::string& what) {
    if (text.size() > maxLength) {
        refuse(what + " is " + std::to_string(text.size()) + " bytes, at most " +
               std::to_string(maxLength) + " fit");
    }
    if (text.find('\0') != std::string::npos) refuse(what + " holds a NUL byte");
}

void checkRange(long long value, long long low, long long high, const std::string& what) {
    if (value < low || value > high) {
        refuse(what + " is " + std::to_string(value) + ", must be " + std::to_string(low) + ".." +
               std::to_string(high));
    }
}

void checkSample(const Sample& sample, const std::string& where) {
    checkText(sample.name, maxSampleName, where + " name");
    checkRange(static_cast<long long>(sample.pcm.size()), 1, maxSampleFrames, where + " length");
    checkRange(sample.volume, 0, maxVolume, where + " volume");
    if (sample.loop) {
        const Loop& loop = *sample.loop;
        if (loop.start >= loop.end || loop.end > sample.pcm.size()) {
            refuse(where + " loop " + std::to_string(loop.start) + ".." + std::to_string(loop.end) +
                   " does not lie within its " + std::to_string(sample.pcm.size()) + " frames");
        }
    }
}

void checkCell(const Cell& cell, std::size_t sampleCount, const std::string& where) {
    if (cell.note != noNote && cell.note != cutNote) {
        checkRange(cell.note, lowestNote, highestNote, where + " note");
    }
    if (cell.sample != -1) {
        checkRange(cell.sample, 0, static_cast<long long>(sampleCount) - 1, where + " sample");
    }
    if (cell.effect.kind == EffectKind::none) return;
    const EffectCode* code = findEffectCode(cell.effect.kind);
    if (code == nullptr) refuse(where + " has an unknown effect");
    checkRange(cell.effect.param, code->minParam, code->maxParam,
               where + " " + code->name + " parameter");
}

void checkPattern(const Pattern& pattern, const Module& module, const std::string& where) {
    checkRange(pattern.rows, 1, maxRows, where + " rows");
    if (pattern.channels != module.channels) {
        refuse(where + " has " + std::to_string(pattern.channels) + " channels, the module " +
               std::to_string(module.channels));
    }
    if (pattern.cells.size() != static_cast<std::size_t>(pattern.rows) * pattern.channels) {
        refuse(where + " holds " + std::to_string(pattern.cells.size()) + " cells for " +
               std::to_string(pattern.rows) + " rows");
    }
    for (int row = 0; row < pattern.rows; ++row) {
        for (int channel = 0; channel < pattern.channels; ++channel) {
            checkCell(pattern.at(row, channel), module.samples.size(),
                      where + " row " + std::to_string(row) + " channel " + std::to_string(channel));
        }
    }
}

}  // namespace

void validateModule(const Module& module) {
    checkText(module.title, maxTitle, "title");
    checkRange(module.channels, 1, maxChannels, "channel count");
    checkRange(module.speed, 1, 31, "speed");
    checkRange(module.tempo, 32, 255, "tempo");
    checkRange(static_cast<long long>(module.orders.size()), 1, maxOrders, "order count");
    checkRange(static_cast<long long>(module.patterns.size()), 1, maxPatterns, "pattern count");
    checkRange(static_cast<long long>(module.samples.size()), 1, maxSamples, "sample count");
    if (!module.panning.empty()) {
        checkRange(static_cast<long long>(module.panning.size()), module.channels, module.channels,
                   "panning entry count");
        for (std::size_t channel = 0; channel < module.panning.size(); ++channel) {
            checkRange(module.panning[channel], 0, 255, "channel " + std::to_string(channel) + " pan");
        }
    }
    for (std::size_t order = 0; order < module.orders.size(); ++order) {
        checkRange(module.orders[order], 0, static_cast<long long>(module.patterns.size()) - 1,
                   "order " + std::to_string(order) + " pattern");
    }
    for (std::size_t index = 0; index < module.patterns.size(); ++index) {
        checkPattern(module.patterns[index], module, "pattern " + std::to_string(index));
    }
    for (std::size_t index = 0; index < module.samples.size(); ++index) {
        checkSample(module.samples[index], "sample " + std::to_string(index));
    }
}

namespace {

class Bytes {
public:
    void u8(unsigned value) { data_.push_back(static_cast<std::uint8_t>(value)); }
    void u16(unsigned value) {
        u8(value & 0xFF);
        u8((value >> 8) & 0xFF);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void text(const std::string& value) {
        data_.insert(data_.end(), value.begin(), value.end());
        u8(0);
    }
    void append(const std::vector<std::uint8_t>& more) { data_.insert(data_.end(), more.begin(), more.end()); }
    void fill(std::size_t count, unsigned value) { data_.insert(data_.end(), count, static_cast<std::uint8_t>(value)); }
    std::size_t size() const { return data_.size(); }
    std::vector<std::uint8_t>& data() { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

constexpr std::uint8_t commandNote = 0x01;
constexpr std::uint8_t commandSample = 0x02;
constexpr std::uint8_t noteCutValue = 254;
constexpr int maxEventRepeat = 15;  // the event byte's high nibble

// The commands of one cell, in the order note, sample, effect.
std::vector<std::uint8_t> cellCommands(const Cell& cell) {
    std::vector<std::uint8_t> commands;
    if (cell.note == cutNote) {
        commands.insert(commands.end(), {commandNote, noteCutValue});
    } else if (cell.note != noNote) {
        commands.insert(commands.end(), {commandNote, static_cast<std::uint8_t>(cell.note)});
    }
    if (cell.sample >= 0) {
        commands.insert(commands.end(), {commandSample, static_cast<std::uint8_t>(cell.sample)});
    }
    if (cell.effect.kind != EffectKind::none) {
        const EffectCode& code = *findEffectCode(cell.effect.kind);
        commands.insert(commands.end(),
                        {code.command, static_cast<std::uint8_t>(code.base + (cell.effect.param << code.shift))});
    }
    return commands;
}

// One channel of one pattern as a track: runs of equal rows share an event, since the player
// repeats an event, note and all, over the rows its high nibble counts.
std::vector<std::uint8_t> encodeTrack(const Pattern& pattern, int channel) {
    std::vector<std::uint8_t> track;
    int row = 0;
    while (row < pattern.rows) {
        const std::vector<std::uint8_t> commands = cellCommands(pattern.at(row, channel));
        int repeat = 1;
        while (row + repeat < pattern.rows && repeat < maxEventRepeat &&
               cellCommands(pattern.at(row + repeat, channel)) == commands) {
            ++repeat;
        }
        track.push_back(static_cast<std::uint8_t>((repeat << 4) | (commands.size() / 2)));
        track.insert(track.end(), commands.begin(), commands.end());
        row += repeat;
    }
    track.push_back(0);
    return track;
}

// Literal-only packing: the first byte as it is, then groups of a zero control byte (eight
// "copy the next byte" bits) and up to eight bytes.
std::vector<std::uint8_t> packLiterals(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> packed;
    packed.reserve(raw.size() + raw.size() / 8 + 2);
    if (raw.empty()) return packed;
    packed.push_back(raw[0]);
    for (std::size_t at = 1; at < raw.size(); at += 8) {
        packed.push_back(0x00);
        const std::size_t end = std::min(raw.size(), at + 8);
        packed.insert(packed.end(), raw.begin() + at, raw.begin() + end);
    }
    return packed;
}

std::vector<int> channelPans(const Module& module) {
    if (!module.panning.empty()) return module.panning;
    // The Amiga's left, right, right, left, softened so that headphones do not split the song.
    std::vector<int> pans;
    for (int channel = 0; channel < module.channels; ++channel) {
        pans.push_back(channel % 4 == 0 || channel % 4 == 3 ? 64 : 192);
    }
    return pans;
}

constexpr std::uint32_t flagModOrigin = 0x80;
constexpr std::uint32_t flagAlwaysSet = 0x20000;
constexpr std::uint16_t sampleLoopFlag = 0x10;
constexpr std::int32_t neutralFineTune = 128;
constexpr int headerSize = 422;

void writeHeader(Bytes& out, const Module& module, std::size_t trackCount) {
    const std::size_t start = out.size();
    out.u8(module.channels);
    out.u16(module.orders.size());
    out.u16(0);  // restart position: the song starts again from its first order
    out.u16(module.patterns.size());
    out.u16(trackCount);
    out.u16(0);  // instruments: none, the samples are played directly
    out.u16(module.samples.size());
    out.u8(module.speed);
    out.u8(module.tempo);
    out.u32(flagModOrigin | flagAlwaysSet);
    out.u8(64);   // global volume
    out.u8(128);  // pan separation
    out.u8(0);    // sample pre-amp
    out.fill(64, 64);  // channel volumes
    std::vector<int> pans = channelPans(module);
    pans.resize(64, 128);
    for (int pan : pans) out.u8(pan);
    out.fill(16 + 128 * 2, 0);  // effect macros and fixed macros: none
    if (out.size() - start != headerSize) throw std::logic_error("MO3 header size");
}

void writeSampleRecord(Bytes& out, const Sample& sample) {
    out.text(sample.name);
    out.text("");  // file name
    out.u32(static_cast<std::uint32_t>(neutralFineTune));
    out.u8(0);  // transpose
    out.u8(sample.volume);
    out.u16(0xFFFF);  // no panning of its own
    out.u32(static_cast<std::uint32_t>(sample.pcm.size()));
    out.u32(sample.loop ? sample.loop->start : 0);
    out.u32(sample.loop ? sample.loop->end : 0);
    out.u16(sample.loop ? sampleLoopFlag : 0);  // 8-bit raw PCM
    out.fill(4, 0);  // vibrato type, sweep, depth, rate
    out.u8(64);      // global volume
    out.u32(0);      // sustain loop start
    out.u32(0);      // sustain loop end
    out.u32(0);      // stored size: raw PCM
    out.u16(0);      // encoder delay
}

}  // namespace

std::vector<std::uint8_t> writeMo3(const Module& module) {
    validateModule(module);

    // Equal tracks are stored once; patterns refer to them by number.
    std::vector<std::vector<std::uint8_t>> tracks;
    std::vector<std::uint16_t> trackOfCell;
    for (const Pattern& pattern : module.patterns) {
        for (int channel = 0; channel < module.channels; ++channel) {
            std::vector<std::uint8_t> track = encodeTrack(pattern, channel);
            std::size_t index = 0;
            while (index < tracks.size() && tracks[index] != track) ++index;
            if (index == tracks.size()) tracks.push_back(std::move(track));
            trackOfCell.push_back(static_cast<std::uint16_t>(index));
        }
    }

    Bytes music;
    music.text(module.title);
    music.text("");  // song message
    writeHeader(music, module, tracks.size());
    for (int pattern : module.orders) music.u8(pattern);
    for (std::uint16_t track : trackOfCell) music.u16(track);
    for (const Pattern& pattern : module.patterns) music.u16(pattern.rows);
    for (const std::vector<std::uint8_t>& track : tracks) {
        music.u32(static_cast<std::uint32_t>(track.size()));
        music.append(track);
    }
    for (const Sample& sample : module.samples) writeSampleRecord(music, sample);

    const std::vector<std::uint8_t> packed = packLiterals(music.data());
    Bytes file;
    file.u8('M');
    file.u8('O');
    file.u8('3');
    file.u8(5);
    file.u32(static_cast<std::uint32_t>(music.size()));
    file.u32(static_cast<std::uint32_t>(packed.size()));
    file.append(packed);
    for (const Sample& sample : module.samples) {
        for (std::int8_t frame : sample.pcm) file.u8(static_cast<std::uint8_t>(frame));
    }
    return std::move(file.data());
}

double composedDuration(const Module& module) {
    validateModule(module);
    int speed = module.speed;
    int tempo = module.tempo;
    double seconds = 0;
    for (int order : module.orders) {
        const Pattern& pattern = module.patterns[order];
        for (int row = 0; row < pattern.rows; ++row) {
            for (int channel = 0; channel < pattern.channels; ++channel) {
                const Effect& effect = pattern.at(row, channel).effect;
                if (effect.kind == EffectKind::setSpeed) speed = effect.param;
                if (effect.kind == EffectKind::setTempo) tempo = effect.param;
            }
            seconds += speed * 2.5 / tempo;
        }
    }
    return seconds;
}

}  // namespace brask::mo3
