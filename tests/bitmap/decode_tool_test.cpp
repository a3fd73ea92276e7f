// brask-tool decode as a user runs it: the real binary, files in a temporary directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/bitmap/bitmap_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

using test::BmpFields;
using test::Bytes;
using test::hex;

using ToolRun = test::CommandRun;

ToolRun runTool(const std::string& arguments) {
    return test::runCommand(std::string(BRASK_TOOL_PATH) + " decode " + arguments);
}

std::string shellQuoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

const std::string pamHeader = "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";

// The R, G, B, A bytes of pixel (x, y) of a 640 x 480 PAM, as 0xAARRGGBB.
std::uint32_t pamPixel(const Bytes& pam, int x, int y) {
    const std::size_t at = pamHeader.size() + (static_cast<std::size_t>(y) * 640 + x) * 4;
    return static_cast<std::uint32_t>(pam[at + 3]) << 24 | pam[at] << 16 | pam[at + 1] << 8 | pam[at + 2];
}

// A 2 x 2 32-bit picture, top row first: (0,0) half-transparent orange, (1,0) opaque blue,
// (0,1) green with alpha 0, (1,1) white at alpha 1.
Bytes tinyPicture() {
    BmpFields fields;
    fields.bitCount = 32;
    fields.width = 2;
    fields.height = 2;
    fields.pixels = test::packRows({{0x0000FF00, 0x01FFFFFF}, {0x80FF8000, 0xFF0000FF}}, 32);
    return test::buildBmp(fields);
}

struct ToolCase {
    const char* name;
    Bytes file;        // written as in.bmp unless missing
    bool missing;
    const char* expectedOutput;
    std::vector<std::tuple<int, int, std::uint32_t>> pixels;
};

TEST(DecodeTool, WritesThePictureAndPrintsTheCode) {
    Bytes cut = tinyPicture();
    cut.resize(cut.size() - 4);  // the top row loses its last pixel
    Bytes notBitmap = tinyPicture();
    notBitmap[0] = 'X';
    const ToolCase cases[] = {
        {"good", tinyPicture(), false, "0\n",
         {{0, 0, 0x80FF8000}, {1, 0, 0xFF0000FF}, {0, 1, 0x0000FF00}, {1, 1, 0x01FFFFFF}, {2, 0, 0xFFFF00FF},
          {639, 479, 0xFFFF00FF}}},
        {"cut_off", cut, false, "3\n", {{0, 1, 0x0000FF00}, {1, 1, 0x01FFFFFF}, {0, 0, 0xFFFF00FF}}},
        {"not_a_bitmap", notBitmap, false, "3\n", {{0, 0, 0xFFFF00FF}, {1, 1, 0xFFFF00FF}}},
        {"missing", {}, true, "2\n", {{0, 0, 0xFFFF00FF}, {639, 479, 0xFFFF00FF}}},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto in = dir.path() / "in.bmp";
        if (!c.missing) dir.write("in.bmp", std::string(c.file.begin(), c.file.end()));
        const auto out = dir.path() / "out.pam";
        const ToolRun run = runTool(shellQuoted(in) + " " + shellQuoted(out));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.expectedOutput);
        const Bytes pam = test::readFile(out.string());
        ASSERT_EQ(pam.size(), pamHeader.size() + 640u * 480 * 4);
        EXPECT_EQ(std::string(pam.begin(), pam.begin() + static_cast<long>(pamHeader.size())), pamHeader);
        for (const auto& [x, y, want] : c.pixels) {
            const std::uint32_t got = pamPixel(pam, x, y);
            EXPECT_EQ(got, want) << "pixel (" << x << ", " << y << "): expected " << hex(want) << ", actual "
                                 << hex(got);
        }
    }
}

TEST(DecodeTool, SuiteFileDecodesThroughTheBinary) {
    test::TempDir dir;
    const auto out = dir.path() / "out.pam";
    const ToolRun run = runTool(shellQuoted(std::string(BRASK_BMP_DATA_DIR) + "/g/rgb24.bmp") + " " + shellQuoted(out));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0\n");
    const Bytes pam = test::readFile(out.string());
    ASSERT_EQ(pam.size(), pamHeader.size() + 640u * 480 * 4);
    // The picture's red, green and blue bands start at pure colours on its top row; the letter B's
    // stem is white inside its black outline; beyond 127 x 64 the fill stays.
    const std::tuple<int, int, std::uint32_t> probes[] = {{0, 0, 0xFFFF0000},  {32, 0, 0xFF00FF00},
                                                          {64, 0, 0xFF0000FF}, {27, 30, 0xFFFFFFFF},
                                                          {26, 30, 0xFF000000}, {127, 0, 0xFFFF00FF},
                                                          {0, 64, 0xFFFF00FF}};
    for (const auto& [x, y, want] : probes) {
        const std::uint32_t got = pamPixel(pam, x, y);
        EXPECT_EQ(got, want) << "pixel (" << x << ", " << y << "): expected " << hex(want) << ", actual " << hex(got);
    }
}

TEST(DecodeTool, WrongUsageAndUnwritableOutput) {
    EXPECT_EQ(runTool("").status, 2);
    EXPECT_EQ(runTool("only-one-argument").status, 2);
    test::TempDir dir;
    const auto in = dir.path() / "in.bmp";
    const Bytes file = tinyPicture();
    dir.write("in.bmp", std::string(file.begin(), file.end()));
    const ToolRun run = runTool(shellQuoted(in) + " " + shellQuoted(dir.path() / "no-such-dir" / "out.pam"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0\n");
}

}  // namespace
}  // namespace brask
