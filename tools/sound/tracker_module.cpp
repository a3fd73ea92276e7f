/*
 * Lays out a module as one byte vector: a zeroed block for headers and a single pattern, filled in
 * at fixed offsets, then the sample data appended. The tune builder only fills in a song, which
 * the writer turns into bytes together with a speed.
 */
#include "tools/sound/tracker_module.h"

#include <algorithm>
#include <cstring>

namespace brask::soundgen {
namespace {

constexpr std::size_t sampleHeaderCount = 31;
constexpr std::size_t rowCount = 64;
constexpr std::size_t channelCount = 4;

void putBigEndian16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<std::uint8_t> writeProTrackerModule(const ModuleSong& song, int speed) {
    // Title 20, 31 sample headers of 30, length and restart 2, order table 128 and tag 4 make
    // 1084; the pattern adds 1024.
    std::vector<std::uint8_t> bytes(1084 + rowCount * channelCount * 4, 0);
    std::memcpy(bytes.data(), "brask test tune", 15);
    // Sample 1 (header at offset 20): length and loop in 16-bit words, the loop covering all of it.
    std::size_t words = song.sample.size() / 2;
    std::memcpy(bytes.data() + 20, "square", 6);
    putBigEndian16(bytes, 20 + 22, static_cast<unsigned>(words));
    bytes[20 + 25] = static_cast<std::uint8_t>(song.volume);
    putBigEndian16(bytes, 20 + 26, 0);
    putBigEndian16(bytes, 20 + 28, static_cast<unsigned>(words));
    for (std::size_t i = 1; i < sampleHeaderCount; ++i) putBigEndian16(bytes, 20 + 30 * i + 28, 1);
    bytes[950] = 1;    // song length: one order
    bytes[951] = 127;  // restart byte as ProTracker writes it
    bytes[952] = 0;    // order 0 plays pattern 0
    std::memcpy(bytes.data() + 1080, "M.K.", 4);

    auto cell = [&](int row, int channel) { return 1084 + (row * channelCount + channel) * 4; };
    for (const ModuleNote& note : song.notes) {
        std::size_t at = cell(note.row, note.channel);
        // The sample number is split over bytes 0 and 2. Period 428 (0x1AC) with sample 1 and no
        // effect gives 01 AC 10 00.
        bytes[at] = static_cast<std::uint8_t>((note.sample & 0xF0) | ((note.period >> 8) & 0x0F));
        bytes[at + 1] = static_cast<std::uint8_t>(note.period);
        bytes[at + 2] = static_cast<std::uint8_t>(((note.sample & 0x0F) << 4) | note.effect);
        bytes[at + 3] = static_cast<std::uint8_t>(note.param);
    }
    // Written after the notes, so it replaces any effect a note put in this cell. Effect F sets
    // the speed only below 32; from there on it sets the tempo.
    std::size_t speedCell = cell(0, 3);  // channel 3 is kept free for the speed command
    bytes[speedCell + 2] = 0x0F;
    bytes[speedCell + 3] = static_cast<std::uint8_t>(speed);

    for (std::int8_t value : song.sample) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

ModuleSong squareWaveTune() {
    ModuleSong song;
    song.sample.resize(32);
    for (std::size_t i = 0; i < song.sample.size(); ++i) song.sample[i] = i < 16 ? 96 : -96;
    const int melody[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int i = 0; i < 8; ++i) {
        song.notes.push_back({i * 8, 0, melody[i], 1, 0, 0});
        // The second voice plays the melody backwards, four rows later; double the period is an
        // octave lower.
        song.notes.push_back({i * 8 + 4, 1, melody[7 - i] * 2, 1, 0, 0});
    }
    return song;
}

}  // namespace brask::soundgen
