// Inputs whose cost is what the file says, on the real brask with its audio on: view pictures of
// 4 GB and 32 GB (sparse), an event text followed by 1 GB of NUL bytes, 200 MB of empty lines after
// the last record, and a castle folder 1,012 bytes deep. Each castle must play as a small one does:
// the title, the view, the text, Escape, exit status 0, and a peak memory close to that of the same
// castle without the costly part, measured in the same run.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bmp_writer.h"
#include "tests/support/castle.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "display/font_cga8x8.h"
#include "tests/e2e/frame_rules.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::XServer;
using brask::test::blend;
using brask::test::ChildEnd;
using brask::test::ChildProcess;
using brask::test::OutputFiles;
using brask::test::TempDir;

constexpr std::uint32_t titleColour = 0x3060C0;
constexpr std::uint32_t northColour = 0x40A050;
constexpr std::uint32_t westColour = 0xA07030;
// Peak memory a costly castle may take beyond the plain castle's: far below any file's size here.
constexpr long allowedExtraKilobytes = 48 * 1024;

// One walkable cell at x 2, y 3, the start facing north, where a spot shows its text every frame.
std::string gameText(const std::string& text) { return brask::test::oneCellGameText("-- the spot\n3,2,n,_,-\n" + text); }

// Grows `file` to `bytes` with a hole: zeros that take no room on the disk.
void growSparse(const std::filesystem::path& file, std::uint64_t bytes) { std::filesystem::resize_file(file, bytes); }

void writeCastle(const std::filesystem::path& root) {
    brask::test::installGame(root, BRASK_BINARY, CASTLE_TUNE);
    brask::test::writeFile(root / "game.txt", gameText("Mind the gap.\n"));
    brask::test::writeViews(root, 2, 3, {northColour, westColour, northColour, northColour});
    brask::test::writeSolidPicture(root, "img/kestrand.bmp", titleColour);
}

struct Played {
    ChildEnd end;
    std::string failure;  // empty when every step was seen
};

class CostlyInput : public ::testing::Test {
protected:
    // The plain castle is measured once, by the first test that runs. (A failure in SetUpTestSuite
    // would only skip the tests.)
    void SetUp() override {
        if (plainPeakKilobytes > 0) return;
        TempDir plainDir;
        writeCastle(plainDir.path());
        const Played plain = play(plainDir.path());
        ASSERT_TRUE(plain.failure.empty()) << "the plain castle: " << plain.failure;
        ASSERT_EQ(plain.end.exitStatus, 0) << "the plain castle";
        plainPeakKilobytes = plain.end.peakKilobytes;
    }

    // Title, a key, the north view with the spot's text, a left turn to the west view, Escape.
    static Played play(const std::filesystem::path& root) {
        Played played;
        // On a 640 x 480 screen full screen shows the picture unscaled: window pixels are picture pixels.
        auto server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
        ChildProcess game(root / "brask", {}, {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"},
                          OutputFiles{root});
        const auto fail = [&](const std::string& why) {
            played.end = game.waitForEnd(1s);
            played.failure = why + "; stderr: " + game.errorOutput();
            return played;
        };
        const ::Window window = server->findWindow("brask", 15s);
        if (window == 0) return fail("no window");
        if (!server->waitForPixel(window, 300, 300, titleColour, 15s)) return fail("no title picture");
        server->focus(window);
        server->pressKey(XK_space);
        if (!server->waitForPixel(window, 320, 200, northColour, 5s)) return fail("no north view");
        if (!showsGlyph(*server, window, 405, 'M', blend(0xC8000000, northColour))) return fail("no event text");
        server->pressKey(XK_Left);
        if (!server->waitForPixel(window, 320, 200, westColour, 5s)) return fail("no west view after a left turn");
        server->pressKey(XK_Escape);
        played.end = game.waitForEnd(5s);
        if (!played.end.ended) played.failure = "still running 5 s after Escape";
        return played;
    }

    // The 8 x 8 cell at (5, y) shows `character` in white over `panel`.
    static bool showsGlyph(const XServer& server, ::Window window, int y, unsigned char character, std::uint32_t panel) {
        const auto& glyph = brask::detail::cga8x8Font[character];
        const auto cell = server.capture(window, 5, y, 8, 8);
        for (int i = 0; i < 64; ++i) {
            if (cell.pixels.size() != 64 || cell.pixels[i] != ((glyph[i / 8] & (0x80 >> (i % 8))) ? 0xFFFFFFu : panel)) {
                return false;
            }
        }
        return true;
    }

    void expectPlaysLikeThePlainCastle(const std::filesystem::path& root) {
        const Played played = play(root);
        ASSERT_TRUE(played.failure.empty()) << played.failure;
        EXPECT_EQ(played.end.exitStatus, 0) << "signal " << played.end.signal;
        EXPECT_LT(played.end.peakKilobytes, plainPeakKilobytes + allowedExtraKilobytes)
            << "peak " << played.end.peakKilobytes << " KB against " << plainPeakKilobytes << " KB for the plain castle";
        RecordProperty("peak_kilobytes", std::to_string(played.end.peakKilobytes));
        RecordProperty("plain_peak_kilobytes", std::to_string(plainPeakKilobytes));
    }

    static long plainPeakKilobytes;
    TempDir dir;
};

long CostlyInput::plainPeakKilobytes = 0;

// The picture's own 640 x 480 rows come first; the rest of the 4 GB is never needed.
TEST_F(CostlyInput, ViewPicturesOf4And32GigabytesShowTheirRows) {
    writeCastle(dir.path());
    growSparse(dir.path() / "img/3_2_n.bmp", 4ull << 30);
    growSparse(dir.path() / "img/3_2_w.bmp", 32ull << 30);
    expectPlaysLikeThePlainCastle(dir.path());
}

// The text line runs on through 1 GB of NUL bytes to the end of the file; only its start is kept.
TEST_F(CostlyInput, EventTextFollowedByAGigabyteOfNulBytes) {
    writeCastle(dir.path());
    std::ofstream(dir.path() / "game.txt", std::ios::binary | std::ios::trunc) << gameText("Mind the gap.");
    growSparse(dir.path() / "game.txt", std::filesystem::file_size(dir.path() / "game.txt") + (1ull << 30));
    expectPlaysLikeThePlainCastle(dir.path());
}

TEST_F(CostlyInput, TwoHundredMegabytesOfEmptyLinesAfterTheLastRecord) {
    writeCastle(dir.path());
    std::ofstream game(dir.path() / "game.txt", std::ios::binary | std::ios::app);
    const std::string lines(1 << 20, '\n');
    for (int i = 0; i < 200; ++i) game << lines;
    game.close();
    expectPlaysLikeThePlainCastle(dir.path());
}

// Every picture's name is longer than 1,023 bytes: what the existence test finds must load.
TEST_F(CostlyInput, CastleFolder1012BytesDeep) {
    std::filesystem::path root = dir.path();
    while (root.string().size() + 201 < 1012) root /= std::string(200, 'd');
    root /= std::string(1012 - root.string().size() - 1, 'c');
    ASSERT_EQ(root.string().size(), 1012u);
    writeCastle(root);
    expectPlaysLikeThePlainCastle(root);
}

// The measure itself: a game that ends at once (here for want of a game file) is charged its own
// peak, not that of the test process it was forked from, however large that is (hundreds of MB
// under ASan's quarantine).
TEST(GamePeakMemory, IsTheGamesOwnEvenWhenItEndsAtOnce) {
    TempDir dir;
    std::filesystem::copy_file(BRASK_BINARY, dir.path() / "brask");
    std::vector<char> ballast(std::size_t{512} << 20);
    for (std::size_t at = 0; at < ballast.size(); at += 4096) ballast[at] = 1;
    // The copy of the test process lives only until the exec: several games give the measure
    // several chances to catch it.
    for (int run = 0; run < 10; ++run) {
        ChildProcess game(dir.path() / "brask", {}, {}, OutputFiles{dir.path()});
        const ChildEnd end = game.waitForEnd(10s);
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitStatus, 1) << "without a game file";
        EXPECT_LT(end.peakKilobytes, 128 * 1024) << "game " << run << "; the test process holds 512 MB";
    }
    EXPECT_EQ(ballast[ballast.size() - 4096], 1);
}

}  // namespace
