// Two real brask games on one display, started at the same instant: each is stopped before it
// runs and both are released together while the X server is stopped, so both have connected
// before the server answers either. With no window manager exactly one plays with the keys and
// the other says why it cannot; under openbox both play, each in its own window. Another program
// holding the keyboard still stops a game.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/castle.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace {

using namespace std::chrono_literals;
using brask::test::ChildProcess;
using brask::test::hex;
using brask::test::XServer;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t titleColour = 0x406080;
constexpr std::uint32_t northColour = 0xC00000;  // the view at the start, once a key ends the title
constexpr int sampleX = 400, sampleY = 200;      // clear of the minimap and the panel
constexpr int rounds = 20;

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// The state letter of /proc/PID/stat ('T' once stopped); '?' when it cannot be read.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

bool waitForState(pid_t pid, char state) {
    const auto giveUp = Clock::now() + 10s;
    while (processState(pid) != state && Clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    return processState(pid) == state;
}

// Whether the process has a socket open: a game's connection to the X server.
bool hasSocket(pid_t pid) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), linkError);
        if (!linkError && target.string().rfind("socket:", 0) == 0) return true;
    }
    return false;
}

bool waitForSocket(pid_t pid) {
    const auto giveUp = Clock::now() + 10s;
    while (!hasSocket(pid) && Clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    return hasSocket(pid);
}

// The X server stopped for the object's life: clients that connect meanwhile wait for its answer.
class ServerPause {
public:
    explicit ServerPause(pid_t server) : server_(server) {
        kill(server_, SIGSTOP);
        EXPECT_TRUE(waitForState(server_, 'T')) << "the X server did not stop";
    }
    ~ServerPause() { kill(server_, SIGCONT); }
    ServerPause(const ServerPause&) = delete;
    ServerPause& operator=(const ServerPause&) = delete;

private:
    pid_t server_;
};

class GameInstances : public ::testing::Test {
protected:
    void SetUp() override {
        server = XServer::startXvfb({.width = 640, .height = 480, .depth = 24, .extraArgs = {}});
        brask::test::writeFile(castle.path() / "game.txt", brask::test::oneCellGameText());
        brask::test::writeViews(castle.path(), brask::test::oneCellColumn, brask::test::oneCellRow,
                                {northColour, 0x00C000, 0x0000C0, 0xC0C000});
        brask::test::writeSolidPicture(castle.path(), "img/kestrand.bmp", titleColour);
        brask::test::writeSolidPicture(castle.path(), "img/gameover.bmp", 0x800080);
        game = brask::test::installGame(castle.path(), BRASK_BINARY);
    }

    std::vector<std::string> environment() const {
        return {"DISPLAY=" + server->displayName(), "SDL_AUDIODRIVER=dummy"};
    }

    std::unique_ptr<ChildProcess> startGame() const {
        return std::make_unique<ChildProcess>(game, std::vector<std::string>{}, environment());
    }

    // Two games, each stopping itself before it runs brask; once both are stopped, the X server is
    // stopped too and both go on. The server answers neither until both have connected, so
    // neither has done anything on the display before the other starts.
    std::array<std::unique_ptr<ChildProcess>, 2> startTwoTogether() const {
        std::array<std::unique_ptr<ChildProcess>, 2> games;
        for (auto& one : games) {
            one = std::make_unique<ChildProcess>(
                "/bin/sh", std::vector<std::string>{"-c", "kill -STOP $$ && exec \"$0\"", game.string()},
                environment());
        }
        for (auto& one : games) EXPECT_TRUE(waitForState(one->pid(), 'T')) << "a game did not stop before its start";
        ServerPause pause(server->pid());
        for (auto& one : games) one->signal(SIGCONT);
        for (auto& one : games) EXPECT_TRUE(waitForSocket(one->pid())) << "a game did not connect";
        std::this_thread::sleep_for(50ms);  // for both to send their first request
        return games;
    }

    // The index of the first game to end within `timeout` (its status in `status`), or -1.
    static int firstToEnd(std::array<std::unique_ptr<ChildProcess>, 2>& games, int& status,
                          std::chrono::milliseconds timeout) {
        const auto giveUp = Clock::now() + timeout;
        while (Clock::now() < giveUp) {
            for (int i = 0; i < 2; ++i) {
                if (games[i]->wait(status, 0ms)) return i;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

    // The mapped windows titled brask once there are `count` of them, or when `timeout` passes.
    std::vector<::Window> gameWindows(std::size_t count, std::chrono::milliseconds timeout) const {
        const auto giveUp = Clock::now() + timeout;
        std::vector<::Window> mapped;
        do {
            mapped.clear();
            for (::Window window : server->windowsNamed("brask")) {
                if (server->windowInfo(window).viewable) mapped.push_back(window);
            }
            if (mapped.size() >= count) break;
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < giveUp);
        return mapped;
    }

    // The one game window, showing the title; 0 (and a failure) otherwise.
    ::Window titleWindow(ChildProcess& player) const {
        const std::vector<::Window> mapped = gameWindows(1, 10s);
        EXPECT_EQ(mapped.size(), 1u) << "game windows";
        if (mapped.size() != 1) return 0;
        EXPECT_TRUE(server->waitForPixel(mapped[0], sampleX, sampleY, titleColour, 10s))
            << "no title: " << hex(server->pixel(mapped[0], sampleX, sampleY)) << " " << player.errorOutput();
        return mapped[0];
    }

    // A key ends the title in `window` and not in `other` (0: no other).
    void expectKeyReachesOnly(::Window window, ::Window other) const {
        server->pressKey(XK_space);
        EXPECT_TRUE(server->waitForPixel(window, sampleX, sampleY, northColour, 5s))
            << "the game did not get the key: " << hex(server->pixel(window, sampleX, sampleY));
        if (other != 0) {
            EXPECT_EQ(server->pixel(other, sampleX, sampleY), titleColour) << "the key reached both";
        }
    }

    // Escape ends the game, which exits 0.
    void expectEscapeEnds(ChildProcess& player) const {
        server->pressKey(XK_Escape);
        int status = -1;
        ASSERT_TRUE(player.wait(status, 10s)) << "Escape did not end the game";
        EXPECT_EQ(describe(status), "exit status 0") << player.errorOutput();
    }

    // The game alone on the display plays: its title shows, a key reaches it, Escape ends it.
    void expectPlays(ChildProcess& player) const {
        const ::Window window = titleWindow(player);
        ASSERT_NE(window, 0u);
        expectKeyReachesOnly(window, 0);
        expectEscapeEnds(player);
    }

    // The one of `windows` that has the keyboard focus, waiting for the window manager to give it;
    // 0 if none gets it.
    ::Window focusedOf(const std::vector<::Window>& windows) const {
        const auto giveUp = Clock::now() + 5s;
        do {
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus(server->client(), &focused, &revert);
            for (::Window window : windows) {
                if (window == focused) return window;
            }
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < giveUp);
        return 0;
    }

    std::unique_ptr<XServer> server;
    brask::test::TempDir castle;
    std::filesystem::path game;
};

TEST_F(GameInstances, WithoutAWindowManagerExactlyOneOfTwoStartedTogetherPlays) {
    const std::string expected = "brask: cannot open the window: the game is already running on display " +
                                 server->displayName() +
                                 " (with no window manager only one can have the keyboard)\n";
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto games = startTwoTogether();
        int status = -1;
        const int loser = firstToEnd(games, status, 10s);
        ASSERT_NE(loser, -1) << "both games run";
        EXPECT_EQ(describe(status), "exit status 1");
        EXPECT_EQ(games[loser]->errorOutput(), expected);
        ChildProcess& winner = *games[1 - loser];
        expectPlays(winner);
        ASSERT_FALSE(HasFailure()) << "stopped at the first failing round";
    }
}

// A game that ended, however, leaves the display free for the next one.
TEST_F(GameInstances, AGameKilledLeavesTheDisplayToTheNext) {
    auto first = startGame();
    ASSERT_NE(titleWindow(*first), 0u);
    first->signal(SIGKILL);
    int status = -1;
    ASSERT_TRUE(first->wait(status, 5s));
    auto next = startGame();
    expectPlays(*next);
}

// Another program's hold on the keyboard stops a game too (its window would never get a key);
// once the keyboard is free the game plays.
TEST_F(GameInstances, AnotherProgramHoldingTheKeyboardStopsAGame) {
    Display* other = server->client();
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    auto refused = startGame();
    int status = -1;
    ASSERT_TRUE(refused->wait(status, 10s)) << "the game ran with the keyboard held";
    EXPECT_EQ(describe(status), "exit status 1");
    EXPECT_EQ(refused->errorOutput(),
              "brask: cannot open the window: another program holds the keyboard of display " +
                  server->displayName() + "\n");
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    auto game = startGame();
    expectPlays(*game);
}

// Under a window manager both games play, each in its own window, and the focused one gets the
// keys. Both cover the screen, so the one below is seen once the one on top has ended: still at
// its title, the key went to the other only.
TEST_F(GameInstances, UnderOpenboxTwoStartedTogetherBothPlay) {
    brask::test::WindowManager manager(*server);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto games = startTwoTogether();
        const std::vector<::Window> mapped = gameWindows(2, 10s);
        ASSERT_EQ(mapped.size(), 2u) << games[0]->errorOutput() << games[1]->errorOutput();
        int status = -1;
        ASSERT_EQ(firstToEnd(games, status, 500ms), -1) << "a game ended: " << describe(status);

        const ::Window focused = focusedOf(mapped);
        ASSERT_NE(focused, 0u) << "openbox focused neither game";
        ASSERT_TRUE(server->waitForPixel(focused, sampleX, sampleY, titleColour, 10s));
        expectKeyReachesOnly(focused, 0);
        server->pressKey(XK_Escape);
        const int quit = firstToEnd(games, status, 10s);
        ASSERT_NE(quit, -1) << "Escape ended neither game";
        EXPECT_EQ(describe(status), "exit status 0");
        ASSERT_EQ(firstToEnd(games, status, 200ms), -1) << "Escape ended both games";

        const ::Window other = focused == mapped[0] ? mapped[1] : mapped[0];
        server->focus(other);
        ASSERT_EQ(focusedOf({other}), other);
        EXPECT_TRUE(server->waitForPixel(other, sampleX, sampleY, titleColour, 5s))
            << "the key reached both games: " << hex(server->pixel(other, sampleX, sampleY));
        expectKeyReachesOnly(other, 0);
        expectEscapeEnds(*games[1 - quit]);
        ASSERT_FALSE(HasFailure()) << "stopped at the first failing round";
    }
}

}  // namespace
