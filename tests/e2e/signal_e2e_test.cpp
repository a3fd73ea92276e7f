// SIGINT, SIGTERM and SIGHUP end the real brask, with its audio running, within a second: on the
// title, in play and on the game-over picture. A Ctrl+C in the terminal, a kill or a logout must not
// leave the game playing. Audio goes through SDL's disk driver, so its device is really opened.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "game/castle_layout.h"
#include "tests/support/castle.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace layout = brask::layout;
using brask::test::XServer;
using brask::test::ChildEnd;
using brask::test::ChildProcess;
using brask::test::OutputFiles;
using brask::test::TempDir;

constexpr std::uint32_t titleColour = 0x2050A0;
constexpr std::uint32_t viewColour = 0x70A030;
constexpr std::uint32_t gameOverColour = 0xD02020;

enum class Place { title, play, gameOver };

struct SignalCase {
    int signalNumber;
    Place place;
};

std::string describe(const SignalCase& c) {
    const char* places[] = {"Title", "Play", "GameOver"};
    return std::string(sigabbrev_np(c.signalNumber)) + "On" + places[static_cast<int>(c.place)];
}

std::string caseName(const ::testing::TestParamInfo<SignalCase>& info) { return describe(info.param); }

void PrintTo(const SignalCase& c, std::ostream* out) { *out << describe(c); }

// One cell; its north view fires the fatal spot on the key x.
void writeCastle(const TempDir& dir) {
    brask::test::installGame(dir.path(), BRASK_BINARY, CASTLE_TUNE);
    dir.write(std::string(layout::gameFileName), brask::test::oneCellGameText("--\n3,2,n,x%,-\nThe floor opens.\n"));
    brask::test::writeViews(dir.path(), 2, 3, {viewColour, viewColour, viewColour, viewColour});
    brask::test::writeSolidPicture(dir.path(), layout::titlePictureName, titleColour);
    brask::test::writeSolidPicture(dir.path(), layout::gameOverPictureName, gameOverColour);
}

// True once the disk driver's output has grown: the audio device is open and being fed.
bool audioIsRunning(const std::filesystem::path& output, std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    std::error_code error;
    // The title is up before the audio starts, so the driver may not have made its file yet.
    const auto first = std::filesystem::exists(output, error) ? std::filesystem::file_size(output, error) : 0;
    do {
        const auto now = std::filesystem::file_size(output, error);
        if (!error && now > first) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

bool windowGone(const XServer& server, std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (!server.windowsNamed("brask").empty()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class SignalEndsTheGame : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEndsTheGame, WithinASecondWithItsWindowGone) {
    const SignalCase& c = GetParam();
    TempDir dir;
    writeCastle(dir);
    auto server = XServer::startXvfb({.width = 800, .height = 600, .depth = 24, .extraArgs = {}});
    const std::filesystem::path heard = dir.path() / "heard.raw";
    ChildProcess game(dir.path() / "brask", {},
                      {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard.string()},
                      OutputFiles{dir.path()});
    const ::Window window = server->findWindow("brask", 10s);
    ASSERT_NE(window, 0u) << game.errorOutput();
    ASSERT_TRUE(server->waitForPixel(window, 300, 300, titleColour, 10s)) << "the title";
    if (c.place != Place::title) {
        server->focus(window);
        server->pressKey(XK_space);
        ASSERT_TRUE(server->waitForPixel(window, 320, 200, viewColour, 5s)) << "the first frame";
    }
    if (c.place == Place::gameOver) {
        server->focus(window);
        server->pressKey(XK_x);
        ASSERT_TRUE(server->waitForPixel(window, 320, 200, gameOverColour, 5s)) << "the game-over picture";
    }
    ASSERT_TRUE(audioIsRunning(heard, 3s)) << "the tune should be playing through the disk driver";

    game.signal(c.signalNumber);
    const ChildEnd end = game.waitForEnd(3s);
    ASSERT_TRUE(end.ended) << sigabbrev_np(c.signalNumber) << " left the game running; stderr: " << game.errorOutput();
    EXPECT_LT(end.took, 1000ms);
    // The signal's own ending, as a shell expects it (status 128 + n), not a crash of another kind.
    EXPECT_EQ(end.signal, c.signalNumber) << "exit status " << end.exitStatus;
    EXPECT_TRUE(windowGone(*server, 1s)) << "the window outlived the game";
    // The device is released with the process: the output stops growing.
    const auto after = std::filesystem::file_size(heard);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(std::filesystem::file_size(heard), after);
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, SignalEndsTheGame,
                         ::testing::Values(SignalCase{SIGINT, Place::title}, SignalCase{SIGINT, Place::play},
                                           SignalCase{SIGINT, Place::gameOver}, SignalCase{SIGTERM, Place::title},
                                           SignalCase{SIGTERM, Place::play}, SignalCase{SIGTERM, Place::gameOver},
                                           SignalCase{SIGHUP, Place::title}, SignalCase{SIGHUP, Place::play},
                                           SignalCase{SIGHUP, Place::gameOver}),
                         caseName);

}  // namespace
