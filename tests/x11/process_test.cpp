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

#include <X11/extensions/Xrandr.h>  // after GoogleTest: Xlib's macros would break its headers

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

// Changes the screen's size through RandR, as a display settings tool does; false when the server
// lists no such size.
bool setScreenSize(const XServer& server, int width, int height) {
    Display* client = server.client();
    const ::Window root = DefaultRootWindow(client);
    XRRScreenConfiguration* config = XRRGetScreenInfo(client, root);
    if (config == nullptr) return false;
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    Rotation rotation;
    XRRConfigCurrentConfiguration(config, &rotation);
    bool done = false;
    for (int i = 0; i < count && !done; ++i) {
        if (sizes[i].width == width && sizes[i].height == height) {
            done = XRRSetScreenConfig(client, config, root, i, rotation, CurrentTime) == RRSetConfigSuccess;
        }
    }
    XRRFreeScreenConfigInfo(config);
    XSync(client, False);
    return done;
}

// Polls until `window` covers exactly `where`.
bool waitForPlace(const XServer& server, ::Window window, const XServer::WindowInfo& where) {
    const auto giveUp = Clock::now() + 10s;
    while (Clock::now() < giveUp) {
        const XServer::WindowInfo info = server.windowInfo(window);
        if (info.x == where.x && info.y == where.y && info.width == where.width && info.height == where.height) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The screen shrinks under the full-screen game and grows again, as when a player changes the
// display's size: the window follows it, the picture is fitted to each size (1 x at 640 x 480 and
// at 800 x 600, the smooth fit at 1024 x 768), and the game goes on (Alt+Enter still works).
TEST_F(XorgFullScreen, FullScreenFollowsTheScreensSize) {
    ::Window window = 0;
    auto child = startFullScreen(window);
    ASSERT_NE(window, 0u);
    struct Step {
        int width, height;
        int left, top;  // where the picture shows at 1 x; -1: the smooth fit
    };
    for (const Step step : {Step{640, 480, 0, 0}, Step{800, 600, 80, 60}, Step{1024, 768, -1, -1}}) {
        SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
        ASSERT_TRUE(setScreenSize(*server, step.width, step.height));
        ASSERT_TRUE(waitForPlace(*server, window, {0, 0, step.width, step.height, true, true}))
            << "the full-screen window did not follow the screen";
        if (step.left < 0) {
            expectFittedPicture(window);
            continue;
        }
        ASSERT_TRUE(server->waitForPixel(window, step.left + 639, step.top + 479, 0x00FF00, 5s));
        const test::Capture shown = server->captureAll(window);
        XServer::saveScreenshot(shown, "/tmp/brask-x11-followed-" + std::to_string(step.width) + ".png");
        int mismatches = 0;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                const int px = x - step.left, py = y - step.top;
                const bool inside = px >= 0 && py >= 0 && px < 640 && py < 480;
                if (shown.at(x, y) != (inside ? test::expectedPicturePixel(px, py) : 0u)) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    server->pressKey(XK_Return, {XK_Alt_L});
    ::Window windowed = 0;
    const auto giveUp = Clock::now() + 10s;
    while ((windowed == 0 || windowed == window) && Clock::now() < giveUp) windowed = server->findWindow(childTitle, 100ms);
    ASSERT_NE(windowed, window);
    EXPECT_TRUE(waitForPlace(*server, windowed, {(1024 - 640) / 2, (768 - 480) / 2, 640, 480, false, true}));
    child->writeLine("exit");
    int status = 0;
    ASSERT_TRUE(child->wait(status, 20s));
    EXPECT_EQ(describe(status), "exit status 0");
}

// With no window manager a second game could not get a key (the first holds the keyboard), and
// would cover the one that gets them: it says why and ends, and the first plays on.
TEST_F(XorgFullScreen, ASecondGameSaysWhyItCannotRunAndTheFirstKeepsTheKeys) {
    ::Window window = 0;
    auto first = startFullScreen(window);
    ASSERT_NE(window, 0u);
    for (const char* mode : {"full", "window"}) {
        SCOPED_TRACE(mode);
        ChildProcess second(childPath, {mode}, {"DISPLAY=" + server->displayName()});
        int status = 0;
        ASSERT_TRUE(second.wait(status, 20s));
        EXPECT_EQ(describe(status), "exit status 1");
        EXPECT_NE(second.errorOutput().find("the game is already running on display"), std::string::npos) << second.errorOutput();
    }
    EXPECT_EQ(server->windowsNamed(childTitle).size(), 1u);
    server->pressKey(XK_Return, {XK_Alt_L});  // reaches the first game: it switches to its window
    ::Window windowed = 0;
    const auto giveUp = Clock::now() + 10s;
    while ((windowed == 0 || windowed == window) && Clock::now() < giveUp) windowed = server->findWindow(childTitle, 100ms);
    EXPECT_NE(windowed, window);
    first->writeLine("exit");
    int status = 0;
    ASSERT_TRUE(first->wait(status, 20s));
    EXPECT_EQ(describe(status), "exit status 0");
}

}  // namespace
}  // namespace brask
