// The real brask, copied into a game directory that the test writes, played on a real X server:
// keys go in through XTest and the window is read back pixel by pixel.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/bmp_writer.h"
#include "tests/e2e/frame_rules.h"
#include "display/font_cga8x8.h"
#include "tests/support/castle.h"
#include "tests/support/hex.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::blend;
using brask::test::hex;
using brask::test::ChildProcess;
using brask::test::XServer;
using brask::test::TempDir;

constexpr std::uint32_t titleColour = 0x204020;
constexpr std::uint32_t fallRed = 0xC01010;

// Every view picture is one colour of its own, so the frame tells which one is shown.
std::uint32_t viewColour(int x, int y, int facing) {
    return 0x000000u + static_cast<std::uint32_t>((40 + 30 * y) << 16 | (40 + 35 * x) << 8 | (60 + 50 * facing));
}

// A column of three cells at x 2, y 5 to 7; the start at the bottom, facing north.
const char* const gameText =
    "0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n"
    "0,0,1,0,0,0\n0,0,1,0,0,0\n0,0,1,0,0,0\n"
    "2,7,0\n"
    "-- a door to the west, opened with o\n7,2,w,o,-\nOpened.\n"
    "-- three lines\n6,2,n,_,-\none^two^three\n"
    "-- the pit\n5,2,n,_%,-\nYou fall!\n";

// The corridor's twelve view pictures, each in its own colour.
void writeViewPictures(TempDir& dir) {
    for (int y = 5; y <= 7; ++y) {
        brask::test::writeViews(dir.path(), 2, y, {viewColour(2, y, 0), viewColour(2, y, 1), viewColour(2, y, 2), viewColour(2, y, 3)});
    }
}

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        brask::test::installGame(dir.path(), BRASK_BINARY);
        dir.write("game.txt", gameText);
        writeViewPictures(dir);
        brask::test::writeSolidPicture(dir.path(), "img/kestrand.bmp", titleColour);
        // Magenta everywhere but a red block in the middle.
        dir.write("img/gameover.bmp", brask::test::bmp24(640, 480, [](int x, int y) {
                      return x >= 200 && x < 440 && y >= 200 && y < 280 ? fallRed : 0xFF00FFu;
                  }));
        // On a 640 x 480 screen full screen shows the picture unscaled from the window's corner, so
        // window pixels are picture pixels.
        server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
    }

    void start() {
        game = std::make_unique<ChildProcess>(
            (dir.path() / "brask").string(), std::vector<std::string>{},
            std::vector<std::string>{"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
        window = server->findWindow("brask", 10s);
        ASSERT_NE(window, 0u) << "no window titled brask; stderr: " << game->errorOutput();
        server->focus(window);
    }

    void press(unsigned long keysym, const std::vector<unsigned long>& modifiers = {}) {
        server->focus(window);
        server->pressKey(keysym, modifiers);
    }

    // Waits until the view area shows `colour` (the view picture's own pixels at 320, 200) and the
    // frame's last row has arrived too (the panel's corner over that view): a frame may reach the
    // window in bands, top to bottom.
    void expectView(std::uint32_t colour, const char* what) {
        EXPECT_TRUE(server->waitForPixel(window, 320, 200, colour, 5s))
            << what << ": expected " << hex(colour) << " actual " << hex(server->pixel(window, 320, 200));
        expectLastRow(blend(0xC8000000, colour), what);
    }

    void expectLastRow(std::uint32_t panel, const char* what) {
        EXPECT_TRUE(server->waitForPixel(window, 639, 479, panel, 5s))
            << what << ", the last row: expected " << hex(panel) << " actual " << hex(server->pixel(window, 639, 479));
    }

    // The 8 x 8 cell of `text`'s first character at (5, y): glyph pixels white, the rest the panel.
    void expectGlyph(int y, unsigned char character, std::uint32_t panel) {
        const auto cell = server->capture(window, 5, y, 8, 8);
        const auto& glyph = brask::detail::cga8x8Font[character];
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const std::uint32_t expected = (glyph[row] & (0x80 >> col)) ? 0xFFFFFF : panel;
                ASSERT_EQ(cell.at(col, row), expected)
                    << "glyph '" << character << "' at y " << y << ", pixel (" << 5 + col << "," << y + row
                    << "): expected " << hex(expected) << " actual " << hex(cell.at(col, row));
            }
        }
    }

    // Polls until the cell at (5, y) shows `character`'s glyph over `panel`.
    bool waitForGlyph(int y, unsigned char character, std::uint32_t panel, std::chrono::milliseconds timeout) {
        const auto& glyph = brask::detail::cga8x8Font[character];
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        do {
            const auto cell = server->capture(window, 5, y, 8, 8);
            bool same = cell.pixels.size() == 64;
            for (int i = 0; same && i < 64; ++i) {
                same = cell.pixels[i] == ((glyph[i / 8] & (0x80 >> (i % 8))) ? 0xFFFFFFu : panel);
            }
            if (same) return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < giveUp);
        return false;
    }

    int waitForExit() {
        int status = -1;
        if (!game->wait(status, 10s)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    }

    void screenshot(const std::string& name) {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        XServer::saveScreenshot(server->captureAll(window), std::string(SCREENSHOT_DIR) + "/" + name + ".png");
    }

    TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<ChildProcess> game;
    ::Window window = 0;
};

TEST_F(GameEndToEnd, PlaysFromTitleThroughGameOverAndQuits) {
    start();
    ASSERT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s))
        << "title expected " << hex(titleColour) << " actual " << hex(server->pixel(window, 300, 300));

    // The first frame: the start view, the minimap, the panel and the welcome text.
    press(XK_x);
    const std::uint32_t start = viewColour(2, 7, 0);
    expectView(start, "first frame");
    screenshot("first-frame");
    const std::uint32_t panel = blend(0xC8000000, start);
    const struct {
        int x, y;
        std::uint32_t expected;
        const char* what;
    } pixels[] = {
        {5, 5, blend(0x80000000, start), "wall box (0, 0), top-left"},
        {13, 13, blend(0x80000000, start), "wall box (0, 0), bottom-right"},
        {14, 5, start, "gap between boxes"},
        {25, 65, blend(0x800000FF, start), "walkable box (2, 6)"},
        {33, 83, blend(0x8CFFFF00, start), "player's box (2, 7)"},
        {63, 83, blend(0x80000000, start), "last box (5, 7)"},
        {64, 84, start, "past the minimap"},
        {639, 479, panel, "panel, bottom-right"},
        {0, 400, panel, "panel, top-left"},
        {0, 399, start, "above the panel"},
    };
    for (const auto& p : pixels) {
        EXPECT_EQ(server->pixel(window, p.x, p.y), p.expected)
            << p.what << " at (" << p.x << "," << p.y << "): expected " << hex(p.expected) << " actual "
            << hex(server->pixel(window, p.x, p.y));
    }
    expectGlyph(405, 'W', panel);

    // A turn, then a letter trigger typed as a capital.
    press(XK_Left);
    expectView(viewColour(2, 7, 1), "after a left turn");
    press(XK_o, {XK_Shift_L});
    const std::uint32_t westPanel = blend(0xC8000000, viewColour(2, 7, 1));
    EXPECT_TRUE(waitForGlyph(405, 'O', westPanel, 5s)) << "the event text did not appear";
    expectGlyph(405, 'O', westPanel);

    // A step onto the spot whose text has three lines.
    press(XK_Right);
    expectView(start, "after a right turn");
    press(XK_Up);
    const std::uint32_t middle = viewColour(2, 6, 0);
    expectView(middle, "after a step");
    expectGlyph(405, 'o', blend(0xC8000000, middle));
    expectGlyph(413, 't', blend(0xC8000000, middle));
    expectGlyph(421, 't', blend(0xC8000000, middle));
    screenshot("three-lines");

    // Into the pit: the fatal frame with the game-over picture over it, magenta see-through.
    press(XK_Up);
    ASSERT_TRUE(server->waitForPixel(window, 300, 240, fallRed, 5s))
        << "game over expected " << hex(fallRed) << " actual " << hex(server->pixel(window, 300, 240));
    const std::uint32_t pit = viewColour(2, 5, 0);
    expectLastRow(blend(0xC8000000, pit), "the fatal frame under the game-over picture");
    screenshot("game-over");
    EXPECT_EQ(server->pixel(window, 320, 100), pit) << "the fatal frame shows through the magenta";
    EXPECT_EQ(server->pixel(window, 25, 55), blend(0x8CFFFF00, pit)) << "the minimap of the fatal frame";
    expectGlyph(405, 'Y', blend(0xC8000000, pit));

    // A key: the title, then a new game at the start.
    press(XK_space);
    EXPECT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 5s)) << "the title after game over";
    press(XK_space);
    expectView(start, "a new game starts at the start");

    press(XK_Escape);
    EXPECT_EQ(waitForExit(), 0) << game->errorOutput();
}

TEST_F(GameEndToEnd, MissingViewPictureSaysWhichAndEndsWithStatusOne) {
    std::filesystem::remove(dir.path() / "img/6_2_s.bmp");
    game = std::make_unique<ChildProcess>((dir.path() / "brask").string(), std::vector<std::string>{},
                                          std::vector<std::string>{"DISPLAY=" + server->displayName(),
                                                                   "SDL_AUDIODRIVER=dummy"});
    // Once, on standard output: a terminal shows both streams, and the line there twice.
    std::string output, line;
    while (game->readLine(line, 10s)) output += line + "\n";
    EXPECT_EQ(waitForExit(), 1);
    const std::string expected = (dir.path() / "img/6_2_s.bmp").string() + " not found!";
    EXPECT_EQ(output, expected + "\n");
    EXPECT_EQ(game->errorOutput().find("not found!"), std::string::npos) << game->errorOutput();
}

TEST_F(GameEndToEnd, DataIsFoundBesideTheRealExecutableThroughALink) {
    TempDir elsewhere;
    std::filesystem::create_symlink(dir.path() / "brask", elsewhere.path() / "brask");
    game = std::make_unique<ChildProcess>((elsewhere.path() / "brask").string(), std::vector<std::string>{},
                                          std::vector<std::string>{"DISPLAY=" + server->displayName(),
                                                                   "SDL_AUDIODRIVER=dummy"});
    window = server->findWindow("brask", 10s);
    ASSERT_NE(window, 0u) << game->errorOutput();
    EXPECT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s));
    press(XK_Escape);  // leaves the title
    expectView(viewColour(2, 7, 0), "first frame");
    press(XK_Escape);
    EXPECT_EQ(waitForExit(), 0);
}

TEST(GameWithoutData, MissingGameFileSaysSoAndEndsWithStatusOne) {
    TempDir dir;
    brask::test::installGame(dir.path(), BRASK_BINARY);
    ChildProcess game((dir.path() / "brask").string(), {}, {"DISPLAY=:9999"});
    std::string line;
    ASSERT_TRUE(game.readLine(line, 10s));
    EXPECT_EQ(line, "Can't locate game file!");
    int status = -1;
    ASSERT_TRUE(game.wait(status, 10s));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(GameWithoutData, NoDisplaySaysSoInOneLineAndEndsWithStatusOne) {
    TempDir dir;
    brask::test::installGame(dir.path(), BRASK_BINARY);
    dir.write("game.txt", gameText);
    writeViewPictures(dir);  // missing pictures would end the start-up before the screen is tried
    ChildProcess game((dir.path() / "brask").string(), {}, {"DISPLAY", "SDL_AUDIODRIVER=dummy"});
    int status = -1;
    ASSERT_TRUE(game.wait(status, 10s)) << "the game must not wait for a window that never comes";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string error = game.errorOutput();
    EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
