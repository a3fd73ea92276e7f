// Raw deflate: stored blocks, blocks in the fixed code and blocks that bring their own codes. The
// codes are canonical Huffman codes stored least significant bit first; short codes are found with
// one table look-up, long ones by walking the code lengths. What the encoder may not write (an
// over-full or incomplete code table, a length or distance symbol out of range, a distance further
// back than the output reaches) ends the stream as damaged, as zlib's own decoder judges it.
#include "files/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "files/deflate_tables.h"

namespace brask::files {
namespace {

constexpr int maxCodeBits = 15;
constexpr int fastBits = 9;  // codes up to this long are found in one look-up
constexpr std::size_t literalLengthSymbols = 288;  // 0..255 bytes, 256 end of block, 257..285 lengths
constexpr std::size_t distanceSymbols = 32;        // 0..29 used
constexpr std::size_t largestLiteralCount = 286;
constexpr std::size_t largestDistanceCount = 30;
constexpr int endOfBlock = 256;
constexpr int firstLengthSymbol = 257;

using deflate::distanceBase;
using deflate::distanceExtraBits;
using deflate::lengthBase;
using deflate::lengthExtraBits;
// The order in which a block lists the lengths of the code its code lengths are written in.
constexpr std::array<std::uint8_t, 19> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class BlockType : unsigned { stored = 0, fixedCodes = 1, ownCodes = 2 };

// The packed bytes as a stream of bits, least significant first. Past the end of the bytes it
// reads zeros and counts them, so that a stream that ran into them is known to be cut short.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // At least 57 bits in the buffer: enough for a length code, a distance code and both their
    // extra bits.
    void fill() {
        if (count_ <= 56 && bytes_.size() - next_ >= 8) {
            // Eight bytes at once; those that do not fit whole are taken again by the next fill,
            // and their bits already in the buffer are the same bits.
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes_[next_ + static_cast<std::size_t>(i)]} << (8 * i);
            buffer_ |= word << count_;
            const int whole = (63 - count_) / 8;
            next_ += static_cast<std::size_t>(whole);
            count_ += 8 * whole;
            return;
        }
        while (count_ <= 56) {
            std::uint64_t byte = 0;
            if (next_ < bytes_.size()) {
                byte = bytes_[next_++];
            } else {
                padding_ += 8;
            }
            buffer_ |= byte << count_;
            count_ += 8;
        }
    }
    // The next `n` bits (n <= 32) without taking them; fill() first.
    unsigned peek(int n) const { return static_cast<unsigned>(buffer_ & ((std::uint64_t{1} << n) - 1)); }
    void drop(int n) {
        buffer_ >>= n;
        count_ -= n;
    }
    unsigned take(int n) {
        fill();
        const unsigned bits = peek(n);
        drop(n);
        return bits;
    }
    // True once a bit past the end of the bytes has been taken; it stays true.
    bool overran() const { return padding_ > count_; }

    void toByteBoundary() { drop(count_ % 8); }
    // `n` whole bytes, at a byte boundary: those already in the buffer, then straight from the input.
    // False when the input ends first.
    bool takeBytes(std::uint8_t* into, std::size_t n) {
        while (n > 0 && count_ - padding_ >= 8) {
            *into++ = static_cast<std::uint8_t>(buffer_);
            drop(8);
            --n;
        }
        if (n == 0) return true;
        // The buffer holds no input now (padding is only ever added once the input has ended);
        // bits of a byte read ahead are dropped, as it is taken from the input itself.
        if (padding_ > 0 || bytes_.size() - next_ < n) return false;
        buffer_ = 0;
        std::memcpy(into, bytes_.data() + next_, n);
        next_ += n;
        return true;
    }
    // Bytes of the input taken so far, a byte begun counting whole.
    std::size_t consumed() const { return next_ - static_cast<std::size_t>(count_ - padding_) / 8; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;     // the next input byte to enter the buffer
    std::uint64_t buffer_ = 0;
    int count_ = 0;            // bits in the buffer
    int padding_ = 0;          // of them, zeros added past the end of the input (the top ones)
};

enum class CodeKind { codeLengths, literalsOrDistances };

// A canonical Huffman code, built from the code length of each symbol (0: the symbol is unused).
class HuffmanCode {
public:
    // False for lengths no encoder writes: a code with more codes of some length than fit, or an
    // incomplete one, except for a lone code of one bit (a block whose distances are all one) and
    // a code with no symbols at all (a block of literals only), which are allowed for literals and
    // distances. Every length must be at most 15.
    bool build(std::span<const std::uint8_t> lengths, CodeKind kind) {
        count_.fill(0);
        fast_.fill(0);
        for (const std::uint8_t length : lengths) ++count_[length];
        count_[0] = 0;
        int left = 1;
        int longest = 0;
        for (int bits = 1; bits <= maxCodeBits; ++bits) {
            left = (left << 1) - count_[bits];
            if (left < 0) return false;
            if (count_[bits] != 0) longest = bits;
        }
        if (left > 0 && longest > 0 && (kind == CodeKind::codeLengths || longest != 1)) return false;

        std::array<std::uint16_t, maxCodeBits + 2> offset{};
        std::array<std::uint16_t, maxCodeBits + 1> nextCode{};
        std::uint16_t code = 0;
        for (int bits = 1; bits <= maxCodeBits; ++bits) {
            offset[bits + 1] = static_cast<std::uint16_t>(offset[bits] + count_[bits]);
            code = static_cast<std::uint16_t>((code + count_[bits - 1]) << 1);
            nextCode[bits] = code;
        }
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            const int bits = lengths[symbol];
            if (bits == 0) continue;
            sorted_[offset[bits]++] = static_cast<std::uint16_t>(symbol);
            const unsigned reversed = reverse(nextCode[bits]++, bits);
            if (bits > fastBits) continue;
            for (unsigned slot = reversed; slot < fast_.size(); slot += 1u << bits) {
                fast_[slot] = static_cast<std::uint16_t>(bits << 9 | symbol);
            }
        }
        return true;
    }

    // The next symbol, or -1 for bits that are no code.
    int decode(BitReader& in) const {
        in.fill();
        const unsigned entry = fast_[in.peek(fastBits)];
        if (entry != 0) {
            in.drop(static_cast<int>(entry >> 9));
            return static_cast<int>(entry & 0x1FF);
        }
        // Codes of each length are consecutive numbers, the shorter ones first: add one bit at a
        // time until the code falls among those of its length.
        int code = 0;
        int first = 0;
        int index = 0;
        for (int bits = 1; bits <= maxCodeBits; ++bits) {
            code |= static_cast<int>(in.take(1));
            const int count = count_[bits];
            if (code - first < count) return sorted_[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static unsigned reverse(unsigned code, int bits) {
        unsigned reversed = 0;
        for (int i = 0; i < bits; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
        return reversed;
    }

    std::array<std::uint16_t, maxCodeBits + 1> count_{};  // codes of each length
    std::array<std::uint16_t, 1 << fastBits> fast_{};      // by the next bits: length << 9 | symbol; 0: none that short
    std::array<std::uint16_t, literalLengthSymbols> sorted_{};  // symbols by code length, then by value
};

struct BlockCodes {
    HuffmanCode literals;
    HuffmanCode distances;
};

const BlockCodes& fixedCodes() {
    static const BlockCodes codes = [] {
        std::array<std::uint8_t, literalLengthSymbols> literalLengths{};
        std::fill(literalLengths.begin(), literalLengths.begin() + 144, 8);
        std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, 9);
        std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, 7);
        std::fill(literalLengths.begin() + 280, literalLengths.end(), 8);
        std::array<std::uint8_t, distanceSymbols> distanceLengths{};
        distanceLengths.fill(5);
        BlockCodes built;
        built.literals.build(literalLengths, CodeKind::literalsOrDistances);
        built.distances.build(distanceLengths, CodeKind::literalsOrDistances);
        return built;
    }();
    return codes;
}

// The output: appended to the caller's vector, which grows in steps and never past the limit.
class Output {
public:
    Output(std::vector<std::uint8_t>& out, std::size_t limit) : out_(out), start_(out.size()), limit_(limit) {}
    ~Output() { out_.resize(start_ + produced_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::size_t produced() const { return produced_; }

    bool put(std::uint8_t byte) {
        if (!makeRoom(1)) return false;
        out_[start_ + produced_++] = byte;
        return true;
    }
    bool putBytes(BitReader& in, std::size_t n, InflateStatus& status) {
        if (!makeRoom(n)) {
            status = InflateStatus::tooLarge;
            return false;
        }
        if (!in.takeBytes(out_.data() + start_ + produced_, n)) {
            status = InflateStatus::cutShort;
            return false;
        }
        produced_ += n;
        return true;
    }
    // Repeats `length` bytes from `distance` back; they may overlap what is being written.
    InflateStatus copyMatch(std::size_t distance, std::size_t length) {
        if (distance > produced_) return InflateStatus::damaged;
        if (!makeRoom(length)) return InflateStatus::tooLarge;
        std::uint8_t* to = out_.data() + start_ + produced_;
        const std::uint8_t* from = to - distance;
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        }
        produced_ += length;
        return InflateStatus::ok;
    }

private:
    bool makeRoom(std::size_t n) {
        if (n > limit_ - produced_) return false;
        const std::size_t have = out_.size() - start_;
        if (produced_ + n <= have) return true;
        constexpr std::size_t firstStep = 64 * 1024;
        // What the caller reserved is used whole; beyond it the output doubles.
        const std::size_t reserved = out_.capacity() - start_;
        const std::size_t grown = std::max({produced_ + n, firstStep, 2 * have, reserved});
        out_.resize(start_ + std::min(grown, limit_));
        return true;
    }

    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::size_t limit_;
    std::size_t produced_ = 0;
};

InflateStatus storedBlock(BitReader& in, Output& out) {
    in.toByteBoundary();
    const unsigned length = in.take(16);
    const unsigned lengthInverted = in.take(16);
    if (in.overran()) return InflateStatus::cutShort;
    if ((length ^ 0xFFFFu) != lengthInverted) return InflateStatus::damaged;
    InflateStatus status = InflateStatus::ok;
    out.putBytes(in, length, status);
    return status;
}

InflateStatus codedBlock(BitReader& in, Output& out, const BlockCodes& codes) {
    for (;;) {
        const int symbol = codes.literals.decode(in);
        if (in.overran()) return InflateStatus::cutShort;
        if (symbol < 0) return InflateStatus::damaged;
        if (symbol < endOfBlock) {
            if (!out.put(static_cast<std::uint8_t>(symbol))) return InflateStatus::tooLarge;
            continue;
        }
        if (symbol == endOfBlock) return InflateStatus::ok;
        const auto lengthIndex = static_cast<std::size_t>(symbol - firstLengthSymbol);
        if (lengthIndex >= lengthBase.size()) return InflateStatus::damaged;
        const std::size_t length = lengthBase[lengthIndex] + in.take(lengthExtraBits[lengthIndex]);
        const int distanceSymbol = codes.distances.decode(in);
        if (in.overran()) return InflateStatus::cutShort;
        if (distanceSymbol < 0 || static_cast<std::size_t>(distanceSymbol) >= distanceBase.size()) {
            return InflateStatus::damaged;
        }
        const auto d = static_cast<std::size_t>(distanceSymbol);
        const std::size_t distance = distanceBase[d] + in.take(distanceExtraBits[d]);
        if (in.overran()) return InflateStatus::cutShort;
        const InflateStatus copied = out.copyMatch(distance, length);
        if (copied != InflateStatus::ok) return copied;
    }
}

// A block's own codes: the code of its code lengths, then the code lengths of its literals and
// lengths and of its distances, run-length coded (16: the previous length again, 17 and 18: zeros).
InflateStatus readBlockCodes(BitReader& in, BlockCodes& codes) {
    const std::size_t literalCount = in.take(5) + 257;
    const std::size_t distanceCount = in.take(5) + 1;
    const std::size_t codeLengthCount = in.take(4) + 4;
    std::array<std::uint8_t, codeLengthOrder.size()> codeLengthLengths{};
    for (std::size_t i = 0; i < codeLengthCount; ++i) codeLengthLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(in.take(3));
    if (in.overran()) return InflateStatus::cutShort;
    if (literalCount > largestLiteralCount || distanceCount > largestDistanceCount) return InflateStatus::damaged;
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.build(codeLengthLengths, CodeKind::codeLengths)) return InflateStatus::damaged;

    std::array<std::uint8_t, largestLiteralCount + largestDistanceCount> lengths{};
    const std::size_t total = literalCount + distanceCount;
    std::size_t filled = 0;
    while (filled < total) {
        const int symbol = codeLengthCode.decode(in);
        if (in.overran()) return InflateStatus::cutShort;
        if (symbol < 0) return InflateStatus::damaged;
        if (symbol < 16) {
            lengths[filled++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::size_t times = 0;
        if (symbol == 16) {
            if (filled == 0) return InflateStatus::damaged;
            repeated = lengths[filled - 1];
            times = 3 + in.take(2);
        } else if (symbol == 17) {
            times = 3 + in.take(3);
        } else {
            times = 11 + in.take(7);
        }
        if (in.overran()) return InflateStatus::cutShort;
        if (times > total - filled) return InflateStatus::damaged;
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(filled), times, repeated);
        filled += times;
    }
    if (lengths[endOfBlock] == 0) return InflateStatus::damaged;  // a block that could never end
    const std::span<const std::uint8_t> all(lengths.data(), total);
    if (!codes.literals.build(all.first(literalCount), CodeKind::literalsOrDistances) ||
        !codes.distances.build(all.subspan(literalCount), CodeKind::literalsOrDistances)) {
        return InflateStatus::damaged;
    }
    return InflateStatus::ok;
}

InflateStatus inflateBlocks(BitReader& in, Output& out) {
    for (;;) {
        const unsigned header = in.take(3);
        if (in.overran()) return InflateStatus::cutShort;
        const bool lastBlock = (header & 1) != 0;
        InflateStatus status = InflateStatus::ok;
        switch (static_cast<BlockType>(header >> 1)) {
            case BlockType::stored:
                status = storedBlock(in, out);
                break;
            case BlockType::fixedCodes:
                status = codedBlock(in, out, fixedCodes());
                break;
            case BlockType::ownCodes: {
                BlockCodes codes;
                status = readBlockCodes(in, codes);
                if (status == InflateStatus::ok) status = codedBlock(in, out, codes);
                break;
            }
            default:
                return InflateStatus::damaged;
        }
        if (status != InflateStatus::ok || lastBlock) return status;
    }
}

constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

}  // namespace

InflateResult inflateRaw(std::span<const std::uint8_t> packed, std::size_t limit, std::vector<std::uint8_t>& out) {
    BitReader in(packed);
    InflateResult result;
    {
        Output output(out, limit);
        result.status = inflateBlocks(in, output);
        result.produced = output.produced();
    }
    if (result.status == InflateStatus::ok) result.consumed = in.consumed();
    return result;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    crc = ~crc;
    for (const std::uint8_t byte : bytes) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace brask::files
