// brask-tool new: one command gives a castle that check passes and the real game plays, on a real X
// server, and a folder that already holds a castle is left alone.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brask::testing::runBraskTool;
using brask::testing::TempDir;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NewCommand, WritesACastleThatChecksCleanAndLeavesAnExistingOneAlone) {
    TempDir dir;
    const fs::path castle = dir.path() / "sunken-keep";
    const auto run = runBraskTool("new " + castle.string() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(castle.string() + ": 9 walkable cells, 10 event spots, 0 warnings\n"), std::string::npos)
        << run.out;
    for (const char* file : {"game.txt", "paint.txt", "img/kestrand.bmp", "img/gameover.bmp", "img/6_1_n.bmp",
                             "sfx/tombreel.mo3", "sfx/die.ogg", "sfx/creak.ogg", "sfx/trap.ogg", "sfx/fanfare.ogg"}) {
        EXPECT_TRUE(fs::is_regular_file(castle / file)) << file;
    }
    // Separator lines carry the comments: every field is explained in the file itself.
    const std::string game = fileText(castle / "game.txt");
    for (const char* word : {"ROW,COLUMN,FACING", "TRIGGER", "SOUND", "COLUMN,ROW,FACING", "^ starts a new"}) {
        EXPECT_NE(game.find(word), std::string::npos) << word;
    }
    // The folder's name is the castle's: its title differs from one named otherwise.
    const fs::path other = dir.path() / "other";
    ASSERT_EQ(runBraskTool("new " + other.string() + " --title 'CASTLE BRASK' >/dev/null 2>&1").status, 0);
    EXPECT_NE(fileText(castle / "img/kestrand.bmp"), fileText(other / "img/kestrand.bmp"));
    EXPECT_EQ(fileText(castle / "img/6_1_n.bmp"), fileText(other / "img/6_1_n.bmp"));

    // A castle that is there is not overwritten, even one that is only begun.
    std::ofstream(castle / "game.txt", std::ios::app) << "-- the author's own work\n";
    const std::string edited = fileText(castle / "game.txt");
    const auto again = runBraskTool("new " + castle.string() + " 2>&1");
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.out.find("already holds a castle"), std::string::npos) << again.out;
    EXPECT_EQ(fileText(castle / "game.txt"), edited);
    const fs::path begun = dir.path() / "begun";
    fs::create_directories(begun);
    std::ofstream(begun / "paint.txt") << "1,1,n,door\n";
    EXPECT_EQ(runBraskTool("new " + begun.string() + " 2>/dev/null").status, 2);
    EXPECT_FALSE(fs::exists(begun / "game.txt"));
    EXPECT_EQ(runBraskTool("new 2>/dev/null").status, 2);
}

// A picture of the castle as the game's decoder reads it, 0xRRGGBB.
std::vector<brask::Colour> picture(const fs::path& bmp) {
    const std::string bytes = fileText(bmp);
    std::vector<brask::Colour> pixels(640 * 480);
    const brask::PixelTarget target{pixels.data(), 640, 480, 640};
    EXPECT_EQ(brask::decodeBitmap(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), target), brask::bitmapLoaded)
        << bmp;
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Waits until the window shows the picture at a few points above the text panel.
bool shows(const brask::test::XServer& server, ::Window window, const std::vector<brask::Colour>& p) {
    const int points[][2] = {{320, 200}, {100, 100}, {540, 150}, {200, 350}, {450, 380}, {320, 30}};
    for (const auto& point : points) {
        if (!server.waitForPixel(window, point[0], point[1], p[static_cast<std::size_t>(point[1]) * 640 + point[0]], 10s)) {
            return false;
        }
    }
    return true;
}

// The new castle in the real game: its title, its start, a step, a spot's letter, and Escape.
TEST(NewCommand, TheNewCastlePlaysInTheGame) {
    TempDir dir;
    const fs::path castle = dir.path() / "keep";
    ASSERT_EQ(runBraskTool("new " + castle.string() + " >/dev/null 2>&1").status, 0);
    fs::copy_file(BRASK_BINARY, castle / "brask");
    auto server = brask::test::XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
    brask::test::ChildProcess game((castle / "brask").string(), {},
                                   {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
    const ::Window window = server->findWindow("brask", 10s);
    ASSERT_NE(window, 0u) << game.errorOutput();
    EXPECT_TRUE(shows(*server, window, picture(castle / "img/kestrand.bmp"))) << "the title";
    const auto press = [&](unsigned long key) {
        server->focus(window);
        server->pressKey(key);
    };
    press(XK_space);
    EXPECT_TRUE(shows(*server, window, picture(castle / "img/6_1_n.bmp"))) << "the start";
    press(XK_Up);
    press(XK_Up);
    press(XK_Right);
    EXPECT_TRUE(shows(*server, window, picture(castle / "img/4_1_e.bmp"))) << "the sign";
    press(XK_Escape);
    int status = -1;
    ASSERT_TRUE(game.wait(status, 10s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.errorOutput();
}

}  // namespace
