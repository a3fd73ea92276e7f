// The real brask full screen on today's monitor sizes, audio on (SDL's dummy driver), in a castle
// the test writes: with no window manager and under openbox, the screen read back as a player
// would see it, keys typed through XTest, Alt+Enter both ways, the display size watched throughout.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/castle.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::Capture;
using brask::test::ChildProcess;
using brask::test::hex;
using brask::test::XServer;
using Clock = std::chrono::steady_clock;

// The views of the one cell, by facing north, west, south, east: a left turn shows the next one.
constexpr std::array<std::uint32_t, 4> viewColours = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000};
constexpr std::uint32_t titleColour = 0x406080;

// One walkable cell at x 2, y 3, facing north at the start; every picture one flat colour.
void writeCastle(const std::filesystem::path& dir) {
    brask::test::writeFile(dir / "game.txt", brask::test::oneCellGameText());
    brask::test::writeViews(dir, 2, 3, viewColours);
    brask::test::writeSolidPicture(dir, "img/kestrand.bmp", titleColour);
    brask::test::writeSolidPicture(dir, "img/gameover.bmp", 0x800080);
    brask::test::installGame(dir, BRASK_BINARY);
}

void saveScreenshot(const Capture& shown, const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    XServer::saveScreenshot(shown, std::string(SCREENSHOT_DIR) + "/" + name + ".png");
}

// The 640 x 480 frame inside a screen showing it `factor` times at (left, top): every
// factor x factor block must be one colour and everything outside the picture black. Failures are
// reported once each; the frame is empty when the screen was not of that form.
Capture unscaledFrame(const Capture& screen, int factor, int left, int top) {
    Capture frame{640, 480, std::vector<std::uint32_t>(640 * 480)};
    int blockFaults = 0, barFaults = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const int px = (x - left), py = (y - top);
            const bool inside = px >= 0 && py >= 0 && px < 640 * factor && py < 480 * factor;
            const std::uint32_t pixel = screen.at(x, y);
            if (!inside) {
                if (pixel != 0 && barFaults++ == 0) ADD_FAILURE() << "bar pixel " << x << "," << y << " is " << hex(pixel);
                continue;
            }
            std::uint32_t& target = frame.pixels[std::size_t(py / factor) * 640 + px / factor];
            if (px % factor == 0 && py % factor == 0) {
                target = pixel;
            } else if (pixel != target && blockFaults++ == 0) {
                ADD_FAILURE() << "block of picture pixel " << px / factor << "," << py / factor
                              << " is not one colour at " << x << "," << y;
            }
        }
    }
    if (blockFaults + barFaults > 0) frame.pixels.clear();
    return frame;
}

int countDifferences(const Capture& a, const Capture& b) {
    if (a.pixels.size() != b.pixels.size()) return -1;
    int differences = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) differences += a.pixels[i] != b.pixels[i];
    return differences;
}

class GameFullScreen : public ::testing::Test {
protected:
    void start(int width, int height, bool withWindowManager) {
        server = XServer::startXvfb({.width = width, .height = height, .depth = 24, .extraArgs = {}});
        server->screenSize(screenWidth, screenHeight);
        ASSERT_EQ(screenWidth, width);
        if (withWindowManager) manager = std::make_unique<brask::test::WindowManager>(*server);
        writeCastle(castle.path());
        game = std::make_unique<ChildProcess>(
            (std::filesystem::path(castle.path()) / "brask").string(), std::vector<std::string>{},
            std::vector<std::string>{"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"});
        window = server->findWindow("brask", 10s);
        ASSERT_NE(window, 0u) << "no window titled brask: " << game->errorOutput();
    }

    void expectFullScreenWindow(bool withWindowManager) {
        auto giveUp = Clock::now() + 5s;  // a window manager sizes the window a moment later
        XServer::WindowInfo info = server->windowInfo(window);
        while ((info.width != screenWidth || info.height != screenHeight) && Clock::now() < giveUp) {
            std::this_thread::sleep_for(10ms);
            info = server->windowInfo(window);
        }
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.y, 0);
        EXPECT_EQ(info.width, screenWidth);
        EXPECT_EQ(info.height, screenHeight);
        if (withWindowManager) {
            EXPECT_TRUE(server->hasFullScreenState(window));
        } else {
            EXPECT_TRUE(info.overrideRedirect);
        }
        expectDisplaySizeUnchanged();
    }

    // The window that replaced `before` after Alt+Enter.
    ::Window switchWith(::Window before) {
        server->pressKey(XK_Return, {XK_Alt_L});
        const auto giveUp = Clock::now() + 5s;
        while (Clock::now() < giveUp) {
            for (::Window candidate : server->windowsNamed("brask")) {
                if (candidate != before && server->windowInfo(candidate).viewable) return candidate;
            }
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    void expectDisplaySizeUnchanged() const {
        int width = 0, height = 0;
        server->screenSize(width, height);
        EXPECT_EQ(width, screenWidth);
        EXPECT_EQ(height, screenHeight);
    }

    void expectExitOnEscape() {
        server->pressKey(XK_Escape);
        int status = -1;
        ASSERT_TRUE(game->wait(status, 10s));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        expectDisplaySizeUnchanged();
    }

    // 1920 x 1080: the picture twice its size at (320, 60), exactly the game's frame; keys turn the
    // player; Alt+Enter gives the centred window with the same frame, and full screen again.
    void playsFullScreenAt1920(bool withWindowManager, const char* shotName) {
        ASSERT_NE(window, 0u);
        expectFullScreenWindow(withWindowManager);
        const int sampleX = 320 + 2 * 400, sampleY = 60 + 2 * 200;  // clear of the minimap and panel
        ASSERT_TRUE(server->waitForPixel(window, sampleX, sampleY, titleColour, 10s))
            << "no title: " << hex(server->pixel(window, sampleX, sampleY));

        server->pressKey(XK_space);
        ASSERT_TRUE(server->waitForPixel(window, sampleX, sampleY, viewColours[0], 5s)) << "no play";
        for (int turn = 1; turn <= 4; ++turn) {
            server->pressKey(XK_Left);
            ASSERT_TRUE(server->waitForPixel(window, sampleX, sampleY, viewColours[turn % 4], 5s))
                << "turn " << turn << " not shown: " << hex(server->pixel(window, sampleX, sampleY));
        }
        server->pressKey(XK_Left);  // facing west: a frame with the minimap and panel over green
        ASSERT_TRUE(server->waitForPixel(window, sampleX, sampleY, viewColours[1], 5s));
        std::this_thread::sleep_for(50ms);

        const Capture fullScreen = server->captureScreen();
        saveScreenshot(fullScreen, shotName);
        const Capture fromFullScreen = unscaledFrame(fullScreen, 2, 320, 60);
        ASSERT_FALSE(fromFullScreen.pixels.empty());

        const ::Window windowed = switchWith(window);
        ASSERT_NE(windowed, 0u) << "Alt+Enter gave no window";
        const XServer::WindowInfo info = server->windowInfo(windowed);
        EXPECT_EQ(info.width, 640);
        EXPECT_EQ(info.height, 480);
        // Centred; a window manager's frame (border, title bar) moves the inside a little.
        const int slack = withWindowManager ? 32 : 0;
        EXPECT_LE(std::abs(info.x + 320 - 1920 / 2), slack) << "not centred: x " << info.x;
        EXPECT_LE(std::abs(info.y + 240 - 1080 / 2), slack) << "not centred: y " << info.y;
        ASSERT_TRUE(server->waitForPixel(windowed, 400, 200, viewColours[1], 5s));
        expectDisplaySizeUnchanged();
        const Capture inWindow = server->captureAll(windowed);
        EXPECT_EQ(countDifferences(fromFullScreen, inWindow), 0)
            << "the full-screen picture is not the window's frame scaled twice";

        if (!withWindowManager) server->focus(windowed);
        window = switchWith(windowed);
        ASSERT_NE(window, 0u) << "Alt+Enter gave no full screen";
        expectFullScreenWindow(withWindowManager);
        ASSERT_TRUE(server->waitForPixel(window, sampleX, sampleY, viewColours[1], 5s));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(countDifferences(unscaledFrame(server->captureScreen(), 2, 320, 60), inWindow), 0)
            << "the picture changed with the switch back";
        server->pressKey(XK_Left);
        EXPECT_TRUE(server->waitForPixel(window, sampleX, sampleY, viewColours[2], 5s)) << "keys lost";
        expectExitOnEscape();
    }

    std::unique_ptr<XServer> server;
    std::unique_ptr<brask::test::WindowManager> manager;
    brask::test::TempDir castle;
    std::unique_ptr<ChildProcess> game;
    ::Window window = 0;
    int screenWidth = 0;
    int screenHeight = 0;
};

TEST_F(GameFullScreen, At1920x1080WithoutAWindowManager) {
    start(1920, 1080, false);
    playsFullScreenAt1920(false, "fullscreen-1920x1080-no-wm");
}

TEST_F(GameFullScreen, At1920x1080UnderOpenbox) {
    start(1920, 1080, true);
    playsFullScreenAt1920(true, "fullscreen-1920x1080-openbox");
}

// 1366 x 768: 1 x would leave more than a third of the height empty, so the picture is fitted to
// the height (1024 x 768 at x 171) and filtered: flat colours stay exact inside, the minimap's and
// the panel's edges are blended.
TEST_F(GameFullScreen, SmoothHeightFitAt1366x768) {
    start(1366, 768, false);
    ASSERT_NE(window, 0u);
    expectFullScreenWindow(false);
    ASSERT_TRUE(server->waitForPixel(window, 683, 384, titleColour, 10s));
    Capture shown = server->captureScreen();
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1366; ++x) {
            const std::uint32_t expected = x >= 171 && x < 171 + 1024 ? titleColour : 0;
            ASSERT_EQ(shown.at(x, y), expected) << x << "," << y << " of the flat title picture";
        }
    }
    server->pressKey(XK_space);
    ASSERT_TRUE(server->waitForPixel(window, 683 + 200, 300, viewColours[0], 5s));
    std::this_thread::sleep_for(50ms);
    shown = server->captureScreen();
    saveScreenshot(shown, "fullscreen-1366x768");
    // The panel covers picture rows 400 to 479, screen rows 640 to 767; the view shows above it.
    int blendedEdge = 0;
    for (int x = 171; x < 171 + 1024; ++x) {
        ASSERT_EQ(shown.at(x, 600), viewColours[0]) << "view row at x " << x;
        ASSERT_EQ(shown.at(x, 700) == viewColours[0], false) << "panel row at x " << x;
        const std::uint32_t edge = shown.at(x, 640);
        blendedEdge += edge != shown.at(x, 600) && edge != shown.at(x, 700);
    }
    EXPECT_GT(blendedEdge, 900) << "the panel's top edge is not blended";
    for (int y = 0; y < 768; ++y) {
        ASSERT_EQ(shown.at(170, y), 0u);
        ASSERT_EQ(shown.at(171 + 1024, y), 0u);
    }
    expectExitOnEscape();
}

// However the game ends, the display keeps its size: it is never switched.
TEST_F(GameFullScreen, DisplaySizeSurvivesSignals) {
    for (int signalNumber : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signalNumber));
        start(1920, 1080, false);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(server->waitForPixel(window, 960, 540, titleColour, 10s));
        expectDisplaySizeUnchanged();
        game->signal(signalNumber);
        int status = -1;
        if (!game->wait(status, 5s)) {  // a library may have caught SIGTERM: end it regardless
            game->signal(SIGKILL);
            ASSERT_TRUE(game->wait(status, 5s));
        }
        const auto giveUp = Clock::now() + 5s;
        while (!server->windowsNamed("brask").empty() && Clock::now() < giveUp) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(server->windowsNamed("brask").empty()) << "window left behind";
        expectDisplaySizeUnchanged();
        game.reset();
        server.reset();
    }
}

}  // namespace
