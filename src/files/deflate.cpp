// One final block of the fixed codes (RFC 1951, 3.2.6): literals and lengths from the fixed
// literal/length code, distances from the fixed 5-bit code, each with its extra bits. Matches come
// from hash chains over three-byte prefixes, the longest among the first few candidates.
#include "files/deflate.h"

#include "files/deflate_tables.h"

#include <algorithm>

namespace brask::files {

namespace {

constexpr std::size_t windowBytes = 32768;
constexpr std::size_t minMatch = 3;
constexpr std::size_t maxMatch = 258;
constexpr int chainTries = 64;
constexpr int hashBits = 15;

using deflate::distanceBase;
using deflate::distanceExtraBits;
using deflate::lengthBase;
using deflate::lengthExtraBits;

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // `count` bits of `value`, the lowest first (header fields and extra bits).
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1);
    }
    // A Huffman code of `length` bits, its highest bit first.
    void code(std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    void finish() {
        if (used_ > 0) out_.push_back(byte_);
    }

private:
    void bit(std::uint32_t b) {
        byte_ |= static_cast<std::uint8_t>(b << used_);
        if (++used_ == 8) {
            out_.push_back(byte_);
            byte_ = 0;
            used_ = 0;
        }
    }

    std::vector<std::uint8_t>& out_;
    std::uint8_t byte_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of `symbol` (0..287).
void writeSymbol(BitWriter& out, int symbol) {
    if (symbol < 144) {
        out.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        out.code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        out.code(symbol - 256, 7);
    } else {
        out.code(0xC0 + symbol - 280, 8);
    }
}

void writeMatch(BitWriter& out, std::size_t length, std::size_t distance) {
    const auto li = static_cast<std::size_t>(
        std::upper_bound(lengthBase.begin(), lengthBase.end(), length) - lengthBase.begin() - 1);
    writeSymbol(out, 257 + static_cast<int>(li));
    out.bits(static_cast<std::uint32_t>(length - lengthBase[li]), lengthExtraBits[li]);
    const auto di = static_cast<std::size_t>(
        std::upper_bound(distanceBase.begin(), distanceBase.end(), distance) - distanceBase.begin() - 1);
    out.code(static_cast<std::uint32_t>(di), 5);
    out.bits(static_cast<std::uint32_t>(distance - distanceBase[di]), distanceExtraBits[di]);
}

std::uint32_t hashAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
    return (v * 2654435761u) >> (32 - hashBits);
}

}  // namespace

std::vector<std::uint8_t> deflateRaw(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 2 + 16);
    BitWriter writer(out);
    writer.bits(1, 1);  // the final block
    writer.bits(1, 2);  // of the fixed codes
    constexpr std::int64_t none = -1;
    std::vector<std::int64_t> head(std::size_t(1) << hashBits, none);
    std::vector<std::int64_t> previous(windowBytes, none);
    const auto remember = [&](std::size_t at) {
        if (at + minMatch > bytes.size()) return;
        const std::uint32_t h = hashAt(bytes, at);
        previous[at % windowBytes] = head[h];
        head[h] = static_cast<std::int64_t>(at);
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (at + minMatch <= bytes.size()) {
            std::int64_t candidate = head[hashAt(bytes, at)];
            const std::size_t longest = std::min(maxMatch, bytes.size() - at);
            for (int tries = 0; candidate != none && tries < chainTries; ++tries) {
                const auto from = static_cast<std::size_t>(candidate);
                if (at - from > windowBytes - 1) break;
                std::size_t length = 0;
                while (length < longest && bytes[from + length] == bytes[at + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - from;
                    if (length == longest) break;
                }
                const std::int64_t next = previous[from % windowBytes];
                if (next >= candidate) break;  // the slot was reused: the chain ends here
                candidate = next;
            }
        }
        if (bestLength >= minMatch) {
            writeMatch(writer, bestLength, bestDistance);
            for (std::size_t i = 0; i < bestLength; ++i) remember(at + i);
            at += bestLength;
        } else {
            writeSymbol(writer, bytes[at]);
            remember(at);
            ++at;
        }
    }
    writeSymbol(writer, 256);  // the end of the block
    writer.finish();
    return out;
}

}  // namespace brask::files
