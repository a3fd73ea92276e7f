// The screen in a process of its own (x11_screen_child): full screen on Xorg with the dummy driver,
// a server that could switch display sizes, leaves the size alone however the program ends; and
// the start without a display.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hex.h"
#include "tests/x11/test_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/x11/xvfb_fixture.h"

namespace brask {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::XServer;
using Clock = std::chrono::steady_clock;

const char* const childPath = SCREEN_CHILD;
const char* const childTitle = "x11_screen_child";

using test::hex;

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

void expectPicture(const XServer& server, ::Window window, int top) {
    const test::Capture shown = server.capture(window, 0, top, test::pictureWidth, test::pictureHeight);
    ASSERT_EQ(shown.pixels.size(), static_cast<std::size_t>(test::pictureWidth * test::pictureHeight));
    int mismatches = 0;
    std::ostringstream report;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t expected = test::expectedPicturePixel(x, y);
            if (shown.at(x, y) != expected && ++mismatches <= 5) {
                report << " (" << x << "," << y << ") expected " << hex(expected) << " actual " << hex(shown.at(x, y));
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << report.str();
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        if (access((directory + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// ---- without a display ---------------------------------------------------------------------------

TEST(ScreenProcess, WithoutADisplayItExitsWithOneLineOnStandardError) {
    struct Case {
        std::vector<std::string> environment;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"DISPLAY"}, "brask: cannot open the window: DISPLAY is not set\n"},
        {{"DISPLAY=:4094"}, "brask: cannot open the window: display :4094 refused the connection\n"},
    };
    for (const Case& c : cases) {
        ChildProcess child(childPath, {"full"}, c.environment);
        child.closeInput();
        int status = 0;
        ASSERT_TRUE(child.wait(status, 20s)) << c.environment[0];
        EXPECT_EQ(describe(status), "exit status 1") << c.environment[0];
        EXPECT_EQ(child.errorOutput(), c.expected);
    }
}

// ---- a server that can switch sizes: full screen never does ----------------------------------------

class XorgFullScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!onPath("Xorg")) return;  // the test skips; every other failure to start fails it
        workDir = new test::TempDir;
        try {
            server = XServer::startXorgDummy(workDir->path().string()).release();
        } catch (const std::exception& error) {
            startError = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete workDir;
        workDir = nullptr;
    }
    void SetUp() override {
        if (!onPath("Xorg")) GTEST_SKIP() << "Xorg is not installed";
        ASSERT_NE(server, nullptr) << "Xorg with the dummy driver did not start: " << startError;
        expectSizeUnchanged();
    }

    // Starts the child full-screen: a borderless window over the whole 1024 x 768 screen, the
    // picture fitted smoothly to its height (1.6 x), the display size untouched.
    std::unique_ptr<ChildProcess> startFullScreen(::Window& window) {
        auto child = std::make_unique<ChildProcess>(childPath, std::vector<std::string>{"full"},
                                                    std::vector<std::string>{"DISPLAY=" + server->displayName()});
        std::string line;
        EXPECT_TRUE(child->readLine(line, 20s) && line == "ready") << child->errorOutput();
        expectSizeUnchanged();
        window = server->findWindow(childTitle, 5s);
        EXPECT_NE(window, 0u);
        const XServer::WindowInfo info = server->windowInfo(window);
        EXPECT_TRUE(info.overrideRedirect);
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.y, 0);
        EXPECT_EQ(info.width, 1024);
        EXPECT_EQ(info.height, 768);
        expectFittedPicture(window);
        return child;
    }

    // Flat areas of the test picture keep their colours exactly under the smooth fit.
    void expectFittedPicture(::Window window) const {
        EXPECT_TRUE(server->waitForPixel(window, 1023, 767, 0x00FF00, 5s)) << "corner";
        EXPECT_EQ(server->pixel(window, 100, 100), 0xFF0000u) << "red box";
        EXPECT_EQ(server->pixel(window, 900, 100), 0x203040u) << "background";
    }

    void expectSizeUnchanged() const {
        int width, height;
        server->screenSize(width, height);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
    }

    static test::TempDir* workDir;
    static XServer* server;
    static inline std::string startError;
};
test::TempDir* XorgFullScreen::workDir = nullptr;
XServer* XorgFullScreen::server = nullptr;

TEST_F(XorgFullScreen, DisplaySizeIsNeverChangedHoweverTheProgramEnds) {
    struct Case {
        const char* how;
        int signalNumber;  // 0: ends by returning from main
        bool closeInput;
    };
    const std::vector<Case> cases = {
        {"exit command", 0, false}, {"end of input", 0, true}, {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},  {"SIGHUP", SIGHUP, false}, {"SIGKILL", SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ::Window window = 0;
        auto child = startFullScreen(window);
        if (c.signalNumber != 0) {
            child->signal(c.signalNumber);
        } else if (c.closeInput) {
            child->closeInput();
        } else {
            child->writeLine("exit");
        }
        int status = 0;
        ASSERT_TRUE(child->wait(status, 20s));
        if (c.signalNumber != 0) {
            EXPECT_EQ(describe(status), std::string("signal ") + strsignal(c.signalNumber));
        } else {
            EXPECT_EQ(describe(status), "exit status 0");
        }
        expectSizeUnchanged();
        const auto giveUp = Clock::now() + 5s;  // after a kill the server closes the window itself
        while (!server->windowsNamed(childTitle).empty() && Clock::now() < giveUp) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(server->windowsNamed(childTitle).size(), 0u) << "window left behind";
    }
}

TEST_F(XorgFullScreen, AltEnterGivesTheCentredWindowAndBackWithoutASizeChange) {
    ::Window window = 0;
    auto child = startFullScreen(window);
    ASSERT_NE(window, 0u);

    server->pressKey(XK_Return, {XK_Alt_L});  // the keyboard is grabbed: no focus needed
    auto giveUp = Clock::now() + 10s;
    ::Window windowed = 0;
    while ((windowed == 0 || windowed == window) && Clock::now() < giveUp) {
        windowed = server->findWindow(childTitle, 100ms);
    }
    ASSERT_NE(windowed, window);
    expectSizeUnchanged();
    const XServer::WindowInfo info = server->windowInfo(windowed);
    EXPECT_FALSE(info.overrideRedirect);
    EXPECT_EQ(info.x, (1024 - 640) / 2);
    EXPECT_EQ(info.y, (768 - 480) / 2);
    ASSERT_TRUE(server->waitForPixel(windowed, 639, 479, 0x00FF00, 5s));
    expectPicture(*server, windowed, 0);

    server->focus(windowed);
    server->pressKey(XK_Return, {XK_Alt_L});
    ::Window full = 0;
    giveUp = Clock::now() + 10s;
    while ((full == 0 || full == windowed) && Clock::now() < giveUp) full = server->findWindow(childTitle, 100ms);
    ASSERT_NE(full, windowed);
    expectSizeUnchanged();
    EXPECT_TRUE(server->windowInfo(full).overrideRedirect);
    expectFittedPicture(full);

    child->writeLine("exit");
    int status = 0;
    ASSERT_TRUE(child->wait(status, 20s));
    EXPECT_EQ(describe(status), "exit status 0");
    expectSizeUnchanged();
}

}  // namespace
}  // namespace brask
