// The deflate encoder: what it packs, this project's inflater and Python's zlib both unpack byte for
// byte, for inputs of every kind a castle link or a stress of the match finder brings; text packs
// to well under its size.
#include "files/deflate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/inflate.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace brask::files {
namespace {

using Bytes = std::vector<std::uint8_t>;

// TextAndRepeatsPackSmall picks its size checks by comparing this name, so renaming "text",
// "zeros" or "near" silently drops that check.
struct Input {
    const char* name;
    Bytes bytes;
};

// The generator is seeded afresh on each call, so every test sees the same inputs. The draws share
// one sequence: a new draw placed between them changes the random inputs made after it.
std::vector<Input> inputs() {
    std::mt19937 random(24);
    const auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
        return b;
    };
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "-- spot " + std::to_string(i) + "\n" + std::to_string(i % 8) + "," + std::to_string(i % 6) +
                ",n,_,-\nA corridor runs north into the dark.^Press O to open.\n";
    }
    Bytes runs;
    // Runs are 1 to 300 bytes long, so some exceed 258, the longest match deflate can express, and
    // have to be split.
    for (int i = 0; i < 3000; ++i) runs.insert(runs.end(), 1 + random() % 300, static_cast<std::uint8_t>(random() % 4));
    Bytes far = randomBytes(40000);
    const Bytes once = far;
    far.insert(far.end(), once.begin(), once.end());  // repeats 40000 back: past the window
    Bytes near = randomBytes(20000);
    near.insert(near.end(), near.begin(), near.begin() + 20000);  // repeats 20000 back: inside it
    // One and two bytes are below deflate's shortest match of 3. The 70000 random bytes hardly
    // compress and exceed the 65535 that one stored block can hold.
    return {{"empty", {}},
            {"one", {'x'}},
            {"two", {'x', 'y'}},
            {"text", Bytes(text.begin(), text.end())},
            {"zeros", Bytes(300000, 0)},
            {"random", randomBytes(70000)},
            {"runs", runs},
            {"far", far},
            {"near", near},
            {"all bytes", [] { Bytes b; for (int i = 0; i < 256 * 3; ++i) b.push_back(static_cast<std::uint8_t>(i)); return b; }()}};
}

TEST(Deflate, OwnInflaterUnpacksEveryInput) {
    for (const Input& input : inputs()) {
        const Bytes packed = deflateRaw(input.bytes);
        Bytes out;
        const InflateResult result = inflateRaw(packed, input.bytes.size(), out);
        EXPECT_EQ(result.status, InflateStatus::ok) << input.name;
        // Equality shows that the stream ends exactly at its last byte, with nothing trailing.
        EXPECT_EQ(result.consumed, packed.size()) << input.name;
        EXPECT_EQ(out, input.bytes) << input.name;
    }
}

TEST(Deflate, TextAndRepeatsPackSmall) {
    for (const Input& input : inputs()) {
        const std::string name = input.name;
        const std::size_t packed = deflateRaw(input.bytes).size();
        if (name == "text") {
            EXPECT_LT(packed * 4, input.bytes.size()) << packed;
        } else if (name == "zeros") {
            // 300000 zeros must pack below 3000 bytes. At 258 bytes a match that takes about 1163
            // matches, some 1900 bytes even at the 13 bits each costs in the fixed codes.
            EXPECT_LT(packed * 100, input.bytes.size()) << packed;
        } else if (name == "near") {
            EXPECT_LT(packed * 10, input.bytes.size() * 6) << packed;
        }
    }
}

TEST(Deflate, PythonZlibUnpacksEveryInput) {
    test::TempDir dir;
    std::string names;
    for (const Input& input : inputs()) {
        // The index's length so far serves as a unique file name, since it grows each round: 0, 2,
        // 4, 6, 8, 10, 13 and so on. The input's own name would not do, as split() would cut "all
        // bytes" in two.
        const std::string name = std::to_string(names.size());
        names += name + "\n";
        const Bytes packed = deflateRaw(input.bytes);
        dir.write(name + ".in", std::string(input.bytes.begin(), input.bytes.end()));
        dir.write(name + ".deflate", std::string(packed.begin(), packed.end()));
    }
    dir.write("index.txt", names);
    // Window bits of -15 make zlib expect raw deflate without header or checksum. Requiring eof
    // catches a missing final block, even for the empty input, and unused_data catches extra
    // bytes.
    dir.write("check.py", R"PY(
import os, sys, zlib
out = sys.argv[1]
for name in open(os.path.join(out, "index.txt")).read().split():
    data = open(os.path.join(out, name + ".in"), "rb").read()
    packed = open(os.path.join(out, name + ".deflate"), "rb").read()
    d = zlib.decompressobj(-15)
    got = d.decompress(packed) + d.flush()
    if got != data or not d.eof or d.unused_data:
        print("differs: input", name)
        sys.exit(1)
)PY");
    const test::CommandRun run =
        test::runCommand(std::string(BRASK_PYTHON) + " " + (dir.path() / "check.py").string() + " " + dir.str());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
}  // namespace brask::files
