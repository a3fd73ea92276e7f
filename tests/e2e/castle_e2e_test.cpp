// The sample castle as a player meets it: the real brask beside a copy of data/, on a real X server,
// with its audio written by SDL's disk driver. Three games: killed by the chapel's blades, dropped
// into the pit, and out through the portcullis. Each frame is held against the committed view
// picture as the game's own decoder reads it, with the minimap and the text panel blended over it;
// each death and the way out are heard in the audio. The frames are saved as screenshots
// (scripts/screenshots.sh copies them to docs/).
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "display/display.h"
#include "tests/e2e/frame_rules.h"
#include "display/font_cga8x8.h"
#include "tests/audio/signal_analysis.h"
#include "tests/support/castle.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brask::test::blend;
using brask::test::hex;
using brask::test::ChildProcess;
using brask::test::XServer;
using brask::test::TempDir;

const fs::path castleData = fs::path(BRASK_SOURCE_DIR) / "data";

// A committed picture as the game holds it, 0xRRGGBB.
struct Picture {
    std::vector<brask::Colour> pixels = std::vector<brask::Colour>(640 * 480, 0xFFFF00FF);
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x] & 0xFFFFFF; }
};

Picture picture(const std::string& name) {
    Picture p;
    const std::string file = brask::test::readFile(castleData / "img" / name);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const brask::PixelTarget target{p.pixels.data(), 640, 480, 640};
    EXPECT_EQ(brask::decodeBitmap(bytes, target), brask::bitmapLoaded) << name;
    return p;
}

class CastleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(castleData, dir.path(), fs::copy_options::recursive);
        brask::test::installGame(dir.path(), BRASK_BINARY);
        // On a 640 x 480 screen full screen shows the picture unscaled, so window pixels are picture
        // pixels.
        server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
        game = std::make_unique<ChildProcess>(
            (dir.path() / "brask").string(), std::vector<std::string>{},
            std::vector<std::string>{"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=disk",
                                     "SDL_DISKAUDIOFILE=" + heardPath().string()});
        window = server->findWindow("brask", 10s);
        ASSERT_NE(window, 0u) << "no window titled brask; stderr: " << game->errorOutput();
    }

    fs::path heardPath() const { return dir.path() / "heard.raw"; }

    const Picture& view(const std::string& name) {
        auto found = pictures.find(name);
        if (found == pictures.end()) found = pictures.emplace(name, picture(name)).first;
        return found->second;
    }

    void press(unsigned long keysym) {
        server->focus(window);
        server->pressKey(keysym);
    }

    // Waits until the window shows `name` in the view area (points away from minimap and panel).
    bool showsPicture(const std::string& name, std::chrono::milliseconds timeout = 5s) {
        const Picture& p = view(name);
        const int points[][2] = {{320, 200}, {100, 100}, {540, 150}, {200, 350}, {450, 380}, {320, 30}};
        if (!server->waitForPixel(window, points[0][0], points[0][1], p.at(points[0][0], points[0][1]), timeout)) {
            return false;
        }
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            bool all = true;
            for (const auto& point : points) all = all && server->pixel(window, point[0], point[1]) == p.at(point[0], point[1]);
            if (all) return true;
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    // The 8 x 8 cell at (5, y) shows `character` in white over the panel blended on `name`.
    bool showsGlyph(const std::string& name, int y, unsigned char character) {
        const Picture& p = view(name);
        const auto cell = server->capture(window, 5, y, 8, 8);
        const auto& glyph = brask::detail::cga8x8Font[character];
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const std::uint32_t expected =
                    (glyph[row] & (0x80 >> col)) ? 0xFFFFFF : blend(0xC8000000, p.at(5 + col, y + row));
                if (cell.at(col, row) != expected) return false;
            }
        }
        return true;
    }

    // One step of a walk: a key, then the view it must lead to and the first letter of each line
    // of the text that must stand in the panel.
    void walk(unsigned long key, const std::string& name, const std::string& lineStarts) {
        press(key);
        ASSERT_TRUE(showsPicture(name)) << "expected " << name << ", (320, 200) is " << hex(server->pixel(window, 320, 200));
        for (std::size_t line = 0; line < lineStarts.size(); ++line) {
            const int y = 405 + 8 * static_cast<int>(line);
            bool shown = false;
            for (int tries = 0; tries < 100 && !(shown = showsGlyph(name, y, lineStarts[line])); ++tries) {
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_TRUE(shown) << name << ": line " << line << " should start with '" << lineStarts[line] << "'";
        }
    }

    // A new game's first frame, then three steps north past the cellar passage.
    void walkFromTheGateToTheCrossroads() {
        walk(XK_space, "7_2_n.bmp", "YF");
        expectPlayerAt("7_2_n.bmp", 2, 7);
        walk(XK_Up, "6_2_n.bmp", "W");  // no spot here: the welcome message
        walk(XK_Up, "5_2_n.bmp", "W");
        walk(XK_Up, "4_2_n.bmp", "S");
    }

    // The player's minimap box, yellow over the view.
    void expectPlayerAt(const std::string& name, int x, int y) {
        const int px = 5 + 10 * x + 4, py = 5 + 10 * y + 4;
        EXPECT_EQ(server->pixel(window, px, py), blend(0x8CFFFF00, view(name).at(px, py))) << "player at " << x << "," << y;
    }

    // The game-over sign over the fatal frame, the frame showing through its magenta.
    void expectGameOverOver(const std::string& name) {
        const Picture& sign = view("gameover.bmp");
        EXPECT_TRUE(server->waitForPixel(window, 300, 200, sign.at(300, 200), 5s)) << "no game-over sign";
        EXPECT_EQ(server->pixel(window, 120, 130), sign.at(120, 130));
        EXPECT_EQ(server->pixel(window, 320, 360), view(name).at(320, 360)) << "the fatal frame around the sign";
    }

    void screenshot(const std::string& name) {
        fs::create_directories(SCREENSHOT_DIR);
        XServer::saveScreenshot(server->captureAll(window), std::string(SCREENSHOT_DIR) + "/" + name + ".png");
    }

    void waitForTitle() {
        ASSERT_TRUE(showsPicture("kestrand.bmp", 10s)) << "no title; (320, 200) is " << hex(server->pixel(window, 320, 200));
    }

    TempDir dir;
    std::unique_ptr<XServer> server;
    std::unique_ptr<ChildProcess> game;
    ::Window window = 0;
    std::map<std::string, Picture> pictures;
};

TEST_F(CastleEndToEnd, ExploredDiedInTwiceAndLeft) {
    waitForTitle();
    screenshot("castle-title");

    // Game 1: through the hall to the chapel, where taking the cup is fatal.
    walkFromTheGateToTheCrossroads();
    walk(XK_Right, "4_2_e.bmp", "W");
    walk(XK_Up, "4_3_e.bmp", "T");
    walk(XK_Up, "4_4_e.bmp", "C");
    walk(XK_Up, "4_5_e.bmp", "AP");
    screenshot("castle-chapel");
    press(XK_t);
    expectGameOverOver("4_5_e.bmp");
    screenshot("castle-game-over");

    // Game 2: down the mossy passage into the pit.
    press(XK_space);
    waitForTitle();
    walkFromTheGateToTheCrossroads();
    walk(XK_Right, "4_2_e.bmp", "W");
    walk(XK_Up, "4_3_e.bmp", "T");
    walk(XK_Up, "4_4_e.bmp", "C");
    walk(XK_Right, "4_4_s.bmp", "W");
    walk(XK_Up, "5_4_s.bmp", "W");
    walk(XK_Up, "6_4_s.bmp", "W");
    walk(XK_Up, "7_4_s.bmp", "W");
    walk(XK_Left, "7_4_e.bmp", "L");
    press(XK_Up);
    expectGameOverOver("7_5_e.bmp");

    // Game 3: the library's diary names the letter that raises the portcullis.
    press(XK_space);
    waitForTitle();
    walkFromTheGateToTheCrossroads();
    walk(XK_Left, "4_2_w.bmp", "W");
    walk(XK_Up, "4_1_w.bmp", "W");
    walk(XK_Right, "4_1_n.bmp", "W");
    walk(XK_Up, "3_1_n.bmp", "W");
    walk(XK_Up, "2_1_n.bmp", "T");
    screenshot("castle-corridor");
    walk(XK_Left, "2_1_w.bmp", "W");
    walk(XK_Up, "2_0_w.bmp", "AP");
    walk(XK_r, "2_0_w.bmp", "T\"T");
    expectPlayerAt("2_0_w.bmp", 0, 2);
    screenshot("castle-library");
    walk(XK_Left, "2_0_s.bmp", "W");
    walk(XK_Left, "2_0_e.bmp", "W");
    walk(XK_Up, "2_1_e.bmp", "W");
    walk(XK_Left, "2_1_n.bmp", "T");
    walk(XK_Up, "1_1_n.bmp", "D");
    walk(XK_Up, "0_1_n.bmp", "AB");
    walk(XK_k, "0_1_n.bmp", "TW");
    screenshot("castle-way-out");
    std::this_thread::sleep_for(2s);  // the fanfare is 1.8 s long
    press(XK_Escape);
    int status = -1;
    ASSERT_TRUE(game->wait(status, 10s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game->errorOutput();

    // Heard, in order: the blades, the fall, the fanfare, each at full strength over the tune.
    const auto heard = brask::test::readRecording(heardPath().string());
    std::size_t after = 0;
    for (const char* sound : {"trap", "die", "fanfare"}) {
        const auto file = brask::test::decodeOggFile((castleData / "sfx" / (std::string(sound) + ".ogg")).string());
        ASSERT_FALSE(file.frames.empty()) << sound;
        const auto placement = brask::test::locate(heard, file.frames);
        std::printf("%s heard at %.2f s, gain %.3f\n", sound, placement.offset / 44100.0, placement.gain);
        EXPECT_NEAR(placement.gain, 1.0, 0.15) << sound << " at frame " << placement.offset;
        EXPECT_GT(placement.offset, after) << sound << " out of order";
        after = placement.offset;
    }
}

}  // namespace
