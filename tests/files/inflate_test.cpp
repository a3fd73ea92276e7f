// The deflate decoder: every stream Python's zlib writes (each level and strategy, over data of
// every kind) comes back byte for byte; streams no encoder writes, cut short or larger than allowed
// end with their status and never more output than the limit.
#include "files/inflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace brask::files {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes, for every input and every zlib setting, NAME.in and NAME.deflate (raw deflate), and
// lists the names in index.txt. The inputs cover what castles hold and what stresses a decoder.
constexpr const char* makeStreams = R"PY(
import os, random, sys, zlib
out = sys.argv[1]
rng = random.Random(27)
text = b"".join(b"-- spot %d\n%d,%d,n,_,-\nA corridor runs north into the dark.^Press O to open.\n" % (i, i % 8, i % 6) for i in range(400))
inputs = {
    "empty": b"",
    "one": b"x",
    "text": text,
    "random": rng.randbytes(70000),
    "zeros": bytes(300000),
    "runs": b"".join(bytes([rng.randrange(4)]) * rng.randrange(1, 300) for _ in range(3000)),
    "picture": bytes((x * 7 + y * 3) & 0xFF if (x // 40 + y // 40) % 2 else 0x30 for y in range(240) for x in range(3 * 320)),
    "far": rng.randbytes(40000) * 3,
}
# Text, noise (stored blocks), text again far back, and zeros: blocks of every kind in one stream.
inputs["mixed"] = text + inputs["random"][:20000] + text + bytes(5000)
inputs["small"] = text[:3000] + inputs["random"][:2000] + text[:3000] + bytes(500)
settings = [("l%d" % level, level, zlib.Z_DEFAULT_STRATEGY) for level in range(10)]
settings += [("filtered", 6, zlib.Z_FILTERED), ("huffman", 6, zlib.Z_HUFFMAN_ONLY),
             ("rle", 6, zlib.Z_RLE), ("fixed", 6, zlib.Z_FIXED)]
names = []
for name, data in inputs.items():
    for setting, level, strategy in settings:
        packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
        packed = packer.compress(data) + packer.flush()
        base = name + "-" + setting
        open(os.path.join(out, base + ".in"), "wb").write(data)
        open(os.path.join(out, base + ".deflate"), "wb").write(packed)
        names.append(base)
    # Flushes between pieces: empty stored blocks among the coded ones.
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)
    third = len(data) // 3
    packed = packer.compress(data[:third]) + packer.flush(zlib.Z_SYNC_FLUSH)
    packed += packer.compress(data[third:2 * third]) + packer.flush(zlib.Z_FULL_FLUSH)
    packed += packer.compress(data[2 * third:]) + packer.flush()
    open(os.path.join(out, name + "-flushed.in"), "wb").write(data)
    open(os.path.join(out, name + "-flushed.deflate"), "wb").write(packed)
    names.append(name + "-flushed")
open(os.path.join(out, "index.txt"), "w").write("\n".join(names) + "\n")
)PY";

class ZlibStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        dir_->write("make.py", makeStreams);
        const test::CommandRun run =
            test::runCommand(std::string(BRASK_PYTHON) + " " + (dir_->path() / "make.py").string() + " " + dir_->str());
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream index(test::readFile(dir_->path() / "index.txt"));
        for (std::string name; std::getline(index, name);) names_.push_back(name);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
        names_.clear();
    }
    static Bytes read(const std::string& name) { return test::readBytes(dir_->path() / name); }

    static test::TempDir* dir_;
    static std::vector<std::string> names_;
};
test::TempDir* ZlibStreams::dir_ = nullptr;
std::vector<std::string> ZlibStreams::names_;

TEST_F(ZlibStreams, EveryLevelAndStrategyUnpacksToTheInput) {
    ASSERT_EQ(names_.size(), 10u * 15u);
    for (const std::string& name : names_) {
        const Bytes original = read(name + ".in");
        Bytes packed = read(name + ".deflate");
        const std::size_t streamBytes = packed.size();
        packed.insert(packed.end(), {0xDE, 0xAD});  // what follows a stream is not part of it
        Bytes out;
        const InflateResult result = inflateRaw(packed, original.size(), out);
        EXPECT_EQ(result.status, InflateStatus::ok) << name;
        EXPECT_EQ(result.produced, original.size()) << name;
        EXPECT_EQ(result.consumed, streamBytes) << name;
        EXPECT_TRUE(out == original) << name;
        EXPECT_EQ(crc32(out), crc32(original)) << name;
    }
}

// The limit holds whatever the stream says: a byte less than it holds is refused, and nothing past
// the limit is ever written, however far the stream would go (a zip bomb: 300 KB of zeros packed
// into a few hundred bytes, given 1 KB of room).
TEST_F(ZlibStreams, OutputStopsAtTheLimit) {
    for (const std::string name : {"zeros-l9", "text-l6", "random-l1", "runs-rle", "far-l0"}) {
        const Bytes original = read(name + ".in");
        const Bytes packed = read(name + ".deflate");
        for (const std::size_t limit : {original.size() - 1, std::size_t{1024}, std::size_t{0}}) {
            Bytes out = bytesOf("kept");
            const InflateResult result = inflateRaw(packed, limit, out);
            EXPECT_EQ(result.status, InflateStatus::tooLarge) << name << " " << limit;
            EXPECT_LE(result.produced, limit) << name;
            ASSERT_EQ(out.size(), 4 + result.produced) << name;
            EXPECT_TRUE(std::equal(out.begin() + 4, out.end(), original.begin())) << name;
            EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "kept") << name;
        }
    }
}

// Every cut short of the whole stream ends as cut short, whichever block, code or length the cut
// falls in (the sanitizer builds watch that nothing past the bytes is read).
TEST_F(ZlibStreams, EveryCutIsCutShort) {
    for (const std::string name : {"text-l9", "text-fixed", "small-flushed", "one-l0"}) {
        const Bytes original = read(name + ".in");
        const Bytes packed = read(name + ".deflate");
        for (std::size_t length = 0; length < packed.size(); ++length) {
            Bytes out;
            const InflateResult result = inflateRaw({packed.data(), length}, original.size(), out);
            ASSERT_EQ(result.status, InflateStatus::cutShort) << name << " cut at " << length;
            EXPECT_EQ(result.consumed, 0u);
        }
    }
}

// Deflate bits, least significant first, for streams no encoder would write.
class BitWriter {
public:
    BitWriter& bits(unsigned value, int count) {
        for (int i = 0; i < count; ++i) put((value >> i) & 1);
        return *this;
    }
    // A Huffman code: its most significant bit goes first.
    BitWriter& code(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) put((value >> i) & 1);
        return *this;
    }
    // A symbol of the fixed literal/length code.
    BitWriter& fixedLiteral(unsigned symbol) {
        if (symbol < 144) return code(0x30 + symbol, 8);
        if (symbol < 256) return code(0x190 + symbol - 144, 9);
        if (symbol < 280) return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    Bytes bytes() const { return bytes_; }

private:
    void put(unsigned bit) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | bit << (used_ % 8));
        ++used_;
    }
    Bytes bytes_;
    std::size_t used_ = 0;
};

// The header of a last block with its own codes: how many literal and length codes, distance
// codes and code-length code lengths follow, each less its smallest count.
BitWriter ownCodesHeader(unsigned literalCountMinus257, unsigned distanceCountMinus1, unsigned codeLengthCountMinus4) {
    BitWriter w;
    w.bits(1, 1).bits(2, 2);
    w.bits(literalCountMinus257, 5).bits(distanceCountMinus1, 5).bits(codeLengthCountMinus4, 4);
    return w;
}

TEST(Inflate, HandWrittenStreams) {
    struct Case {
        const char* what;
        Bytes packed;
        InflateStatus status;
        std::string output;  // for ok
    };
    const Case cases[] = {
        {"an empty stored block", BitWriter().bits(1, 3).bits(0, 5).bits(0, 16).bits(0xFFFF, 16).bytes(), InflateStatus::ok, ""},
        {"a stored block", [] {
             Bytes b = BitWriter().bits(1, 3).bits(0, 5).bits(3, 16).bits(0xFFFC, 16).bytes();
             b.insert(b.end(), {'a', 'b', 'c'});
             return b;
         }(), InflateStatus::ok, "abc"},
        {"a stored block whose length is not inverted", [] {
             Bytes b = BitWriter().bits(1, 3).bits(0, 5).bits(3, 16).bits(0xFFFD, 16).bytes();
             b.insert(b.end(), {'a', 'b', 'c'});
             return b;
         }(), InflateStatus::damaged, ""},
        {"a stored block longer than the bytes", [] {
             Bytes b = BitWriter().bits(1, 3).bits(0, 5).bits(4, 16).bits(0xFFFB, 16).bytes();
             b.insert(b.end(), {'a', 'b', 'c'});
             return b;
         }(), InflateStatus::cutShort, ""},
        {"the reserved block type", BitWriter().bits(1, 1).bits(3, 2).bits(0, 13).bytes(), InflateStatus::damaged, ""},
        {"fixed codes: a literal, then a match overlapping itself",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral('z').fixedLiteral(258).code(0, 5).fixedLiteral(256).bytes(),
         InflateStatus::ok, "zzzzz"},
        {"fixed codes: the longest length, 258 (symbol 285)",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral('q').fixedLiteral(285).code(0, 5).fixedLiteral(256).bytes(),
         InflateStatus::ok, std::string(259, 'q')},
        {"fixed codes: a distance before the first byte",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(257).code(1, 5).fixedLiteral(256).bytes(),
         InflateStatus::damaged, ""},
        {"fixed codes: a match with nothing before it",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral(257).code(0, 5).fixedLiteral(256).bytes(),
         InflateStatus::damaged, ""},
        {"fixed codes: length symbol 286",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(286).code(0, 5).fixedLiteral(256).bytes(),
         InflateStatus::damaged, ""},
        {"fixed codes: distance symbol 30",
         BitWriter().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(257).code(30, 5).fixedLiteral(256).bytes(),
         InflateStatus::damaged, ""},
        {"fixed codes, not the last block, and nothing after it",
         BitWriter().bits(0, 1).bits(1, 2).fixedLiteral('a').fixedLiteral(256).bytes(), InflateStatus::cutShort, ""},
        {"two blocks: a stored one, then a match reaching back into it", [] {
             Bytes b = BitWriter().bits(0, 3).bits(0, 5).bits(2, 16).bits(0xFFFD, 16).bytes();
             b.insert(b.end(), {'h', 'o'});
             const Bytes second =
                 BitWriter().bits(1, 1).bits(1, 2).fixedLiteral(258).code(1, 5).fixedLiteral(256).bytes();
             b.insert(b.end(), second.begin(), second.end());
             return b;
         }(), InflateStatus::ok, "hohoho"},
        // Own codes. The lengths of the code-length code come in the order 16, 17, 18, 0, 8, ...;
        // four of them at least.
        {"own codes: more than 286 literal and length codes", [] {
             BitWriter w = ownCodesHeader(30, 0, 15);
             for (int i = 0; i < 19; ++i) w.bits(5, 3);
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: more than 30 distance codes", [] {
             BitWriter w = ownCodesHeader(0, 30, 15);
             for (int i = 0; i < 19; ++i) w.bits(5, 3);
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: an over-full code-length code (three codes of one bit)", [] {
             BitWriter w = ownCodesHeader(0, 0, 0);
             w.bits(1, 3).bits(1, 3).bits(1, 3).bits(0, 3);  // 16, 17, 18 one bit each, 0 unused
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: an incomplete code-length code (one code of one bit)", [] {
             BitWriter w = ownCodesHeader(0, 0, 0);
             w.bits(0, 3).bits(0, 3).bits(1, 3).bits(0, 3);  // 18 alone
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: 'repeat the previous length' first", [] {
             BitWriter w = ownCodesHeader(0, 0, 0);
             w.bits(1, 3).bits(1, 3).bits(0, 3).bits(0, 3);  // 16 -> "0", 17 -> "1"
             w.code(0, 1).bits(0, 2);
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: zeros repeated past the last length", [] {
             BitWriter w = ownCodesHeader(0, 0, 0);
             w.bits(0, 3).bits(1, 3).bits(1, 3).bits(0, 3);  // 17 -> "0", 18 -> "1"
             w.code(1, 1).bits(127, 7).code(1, 1).bits(127, 7).code(1, 1).bits(127, 7);  // 3 x 138 > 258
             return w.bytes();
         }(), InflateStatus::damaged, ""},
        {"own codes: no code for the end of a block", [] {
             // Code-length code: 0 and 18 in one bit each. 257 + 1 lengths: 138 + 120 zeros.
             BitWriter w = ownCodesHeader(0, 0, 0);
             w.bits(0, 3).bits(0, 3).bits(1, 3).bits(1, 3);  // 18 -> "1", 0 -> "0"
             w.code(1, 1).bits(127, 7).code(1, 1).bits(109, 7);
             return w.bytes();
         }(), InflateStatus::damaged, ""},
    };
    for (const Case& c : cases) {
        Bytes out;
        const InflateResult result = inflateRaw(c.packed, 1 << 20, out);
        EXPECT_EQ(result.status, c.status) << c.what;
        if (c.status == InflateStatus::ok) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.output) << c.what;
            EXPECT_EQ(result.consumed, c.packed.size()) << c.what;
        }
        EXPECT_EQ(out.size(), result.produced) << c.what;
    }
}

// A distance reaches back into this stream's output only: bytes the vector held before are the
// caller's, not part of the stream's history.
TEST(Inflate, DistancesNeverReachIntoWhatTheOutputHeldBefore) {
    const Bytes packed = BitWriter().bits(1, 1).bits(1, 2).fixedLiteral(257).code(0, 5).fixedLiteral(256).bytes();
    Bytes out = bytesOf("earlier");
    EXPECT_EQ(inflateRaw(packed, 100, out).status, InflateStatus::damaged);
    EXPECT_EQ(std::string(out.begin(), out.end()), "earlier");
}

TEST(Inflate, Crc32) {
    EXPECT_EQ(crc32(bytesOf("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
    const Bytes whole = bytesOf("The way out is shut.");
    const std::span<const std::uint8_t> all(whole);
    EXPECT_EQ(crc32(all.subspan(7), crc32(all.first(7))), crc32(all));
}

}  // namespace
}  // namespace brask::files
