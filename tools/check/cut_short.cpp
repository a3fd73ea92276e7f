#include "tools/check/cut_short.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace brask::check {

namespace {

// Little-endian fields read with bounds: `ok` turns false at the first read past the end.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ok = true;

    std::uint32_t number(int size) {
        if (at + static_cast<std::size_t>(size) > bytes.size()) {
            ok = false;
            at = bytes.size();
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        at += static_cast<std::size_t>(size);
        return value;
    }
    void skip(std::size_t count) {
        if (count > bytes.size() - at) ok = false;
        at = std::min(bytes.size(), at + count);
    }
    void skipText() {
        while (at < bytes.size() && bytes[at] != 0) ++at;
        skip(1);
    }
};

std::string shortBy(std::size_t size, std::uint64_t expected) {
    return "cut short: the file holds " + std::to_string(size) + " bytes, its header says " +
           std::to_string(expected) + "; the game plays what is there without a word";
}

constexpr std::uint8_t oggLastPage = 0x04;
constexpr std::size_t oggPageHeader = 27;

// The packed music block of an MO3 unpacked, when it holds literals only (a control byte 0 before
// every eight bytes after the first); nothing when the packing uses back-references.
std::optional<std::vector<std::uint8_t>> literalMusic(std::span<const std::uint8_t> packed, std::size_t size) {
    std::vector<std::uint8_t> music;
    if (packed.empty()) return music;
    music.push_back(packed[0]);
    for (std::size_t at = 1; at < packed.size();) {
        if (packed[at++] != 0) return std::nullopt;
        for (int i = 0; i < 8 && at < packed.size(); ++i) music.push_back(packed[at++]);
    }
    if (music.size() != size) return std::nullopt;
    return music;
}

// The bytes of raw sample frames the music's sample records ask for; nothing when a record asks
// for anything but 8-bit raw frames, or there are instruments whose records are not walked here.
std::optional<std::uint64_t> rawSampleBytes(std::span<const std::uint8_t> music) {
    constexpr std::size_t headerSize = 422;
    constexpr std::uint32_t loopFlag = 0x10;
    Reader in{music};
    in.skipText();  // title
    in.skipText();  // message
    const std::size_t header = in.at;
    const int channels = static_cast<int>(in.number(1));
    const std::uint32_t orders = in.number(2);
    in.number(2);
    const std::uint32_t patterns = in.number(2);
    const std::uint32_t tracks = in.number(2);
    const std::uint32_t instruments = in.number(2);
    const std::uint32_t samples = in.number(2);
    if (!in.ok || instruments != 0) return std::nullopt;
    in.at = header;
    in.skip(headerSize);
    in.skip(orders);
    in.skip(2ull * patterns * static_cast<std::uint32_t>(channels));
    in.skip(2ull * patterns);
    for (std::uint32_t track = 0; track < tracks && in.ok; ++track) in.skip(in.number(4));
    std::uint64_t total = 0;
    for (std::uint32_t sample = 0; sample < samples && in.ok; ++sample) {
        in.skipText();  // name
        in.skipText();  // file name
        in.skip(8);     // fine tune, transpose, volume, panning
        const std::uint32_t frames = in.number(4);
        in.skip(8);  // loop
        const std::uint32_t flags = in.number(2);
        in.skip(4 + 1 + 8);
        const std::uint32_t stored = in.number(4);
        in.skip(2);
        if ((flags & ~loopFlag) != 0 || stored != 0) return std::nullopt;
        total += frames;
    }
    if (!in.ok) return std::nullopt;
    return total;
}

std::optional<std::string> mo3CutShort(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t containerHeader = 12;
    Reader in{bytes, 4};
    const std::uint32_t unpackedSize = in.number(4);
    const std::uint32_t packedSize = in.number(4);
    if (!in.ok || bytes[3] < 5) return std::nullopt;  // older versions do not state the packed size
    const std::uint64_t musicEnd = containerHeader + static_cast<std::uint64_t>(packedSize);
    if (bytes.size() < musicEnd) return shortBy(bytes.size(), musicEnd);
    const auto music = literalMusic(bytes.subspan(containerHeader, packedSize), unpackedSize);
    if (!music) return std::nullopt;
    const auto samples = rawSampleBytes(*music);
    if (samples && bytes.size() < musicEnd + *samples) return shortBy(bytes.size(), musicEnd + *samples);
    return std::nullopt;
}

// 31 samples of 30 bytes after a 20-byte title, the order table, the tag at 1080, then patterns
// of 64 rows x 4 bytes x channels, then the samples' frames (their lengths in 16-bit words).
std::optional<std::string> protrackerCutShort(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t tagAt = 1080;
    if (bytes.size() < tagAt + 4) return std::nullopt;
    const char* const tags[][2] = {{"M.K.", "4"}, {"M!K!", "4"}, {"FLT4", "4"}, {"4CHN", "4"},
                                   {"6CHN", "6"}, {"8CHN", "8"}, {"FLT8", "8"}};
    int channels = 0;
    for (const auto& tag : tags) {
        if (std::memcmp(bytes.data() + tagAt, tag[0], 4) == 0) channels = tag[1][0] - '0';
    }
    if (channels == 0) return std::nullopt;
    std::uint64_t sampleBytes = 0;
    for (int sample = 0; sample < 31; ++sample) {
        const std::size_t at = 20 + 30 * static_cast<std::size_t>(sample) + 22;
        sampleBytes += 2u * (static_cast<std::uint32_t>(bytes[at]) << 8 | bytes[at + 1]);
    }
    const std::uint8_t* orderTable = bytes.data() + 952;
    const int patterns = *std::max_element(orderTable, orderTable + 128) + 1;
    const std::uint64_t expected = tagAt + 4 + static_cast<std::uint64_t>(patterns) * 64 * 4 * channels + sampleBytes;
    if (bytes.size() < expected) return shortBy(bytes.size(), expected);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> oggCutShort(std::span<const std::uint8_t> bytes) {
    std::map<std::uint32_t, bool> streamsEnded;  // by serial number
    std::size_t at = 0;
    while (at < bytes.size()) {
        const bool captured = bytes.size() - at >= 4 && std::memcmp(bytes.data() + at, "OggS", 4) == 0;
        if (at == 0 && !captured) return std::nullopt;  // not Ogg at all
        if (!captured || bytes.size() - at < oggPageHeader) {
            return "cut short or damaged: no whole Ogg page at byte " + std::to_string(at) +
                   "; the game stops the sound there";
        }
        Reader page{bytes, at + 5};
        const std::uint32_t flags = page.number(1);
        page.skip(8);  // granule position
        const std::uint32_t serial = page.number(4);
        page.skip(8);  // sequence number, checksum
        const std::uint32_t segments = page.number(1);
        std::uint64_t body = 0;
        for (std::uint32_t i = 0; i < segments && page.ok; ++i) body += page.number(1);
        if (!page.ok || bytes.size() - page.at < body) {
            return "cut short: its last Ogg page ends past the end of the file; the game stops the sound there";
        }
        streamsEnded[serial] = (flags & oggLastPage) != 0;
        at = page.at + static_cast<std::size_t>(body);
    }
    for (const auto& [serial, ended] : streamsEnded) {
        if (!ended) return "cut short: the stream ends before its last page; the game stops the sound there";
    }
    return std::nullopt;
}

std::optional<std::string> moduleCutShort(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "MO3", 3) == 0) return mo3CutShort(bytes);
    return protrackerCutShort(bytes);
}

}  // namespace brask::check
