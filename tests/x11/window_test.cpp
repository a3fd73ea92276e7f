// The screen's X11 window in this process, on real Xvfb servers, looked at and typed into by a
// second client: what becomes visible and when, the key strings real key events give, the close
// request, auto-repeat, exposure, the pointer, Alt+Enter, and the fallbacks (no shared memory, a
// 16-bit display, no display at all).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <sstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/picture_fit.h"
#include "keyboard/key_post.h"
#include "tests/support/hex.h"
#include "tests/x11/test_picture.h"
#include "display/x11/x11_pixels.h"
#include "tests/x11/xvfb_fixture.h"

#include <X11/extensions/Xrandr.h>  // after GoogleTest: Xlib's macros would break its headers

namespace brask {
namespace {

using namespace std::chrono_literals;
using test::XServer;
using Clock = std::chrono::steady_clock;

// This program's window title: its file name without extension.
const char* const title = "x11_window_tests";

using test::hex;

test::XvfbOptions serverOptions(int width, int height, int depth = 24, std::vector<std::string> extraArgs = {}) {
    test::XvfbOptions options;
    options.width = width;
    options.height = height;
    options.depth = depth;
    options.extraArgs = std::move(extraArgs);
    return options;
}

void drainKeys() {
    while (takeKey() != 0) {
    }
}

// The next key string pollKey gives, waiting up to `timeout` for one; empty if none came.
KeyString nextKey(std::chrono::milliseconds timeout = 3s) {
    const auto giveUp = Clock::now() + timeout;
    while (Clock::now() < giveUp) {
        KeyString key = pollKey();
        if (!key.empty()) return key;
        std::this_thread::sleep_for(1ms);
    }
    return {};
}

std::string printable(const KeyString& key) {
    std::ostringstream out;
    for (unsigned char c : key) out << (c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\x" + hex(c).substr(2));
    return out.str();
}

// Compares every pixel of `shown` with `expected(x, y)`; on a mismatch it names the first few and
// saves a screenshot as /tmp/brask-x11-NAME-PID.png.
void expectPixels(const test::Capture& shown, const std::function<std::uint32_t(int x, int y)>& expected,
                  const std::string& name) {
    int mismatches = 0;
    std::ostringstream report;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t want = expected(x, y);
            if (shown.at(x, y) != want && ++mismatches <= 5) {
                report << " (" << x << "," << y << ") expected " << hex(want) << " actual " << hex(shown.at(x, y));
            }
        }
    }
    if (mismatches > 0) {
        const std::string path = "/tmp/brask-x11-" + name + "-" + std::to_string(getpid()) + ".png";
        XServer::saveScreenshot(shown, path);
        ADD_FAILURE() << mismatches << " pixels differ:" << report.str() << "; screenshot " << path;
    }
}

// Compares the window's picture area (640 x 480 from row `top`) with the test picture, pixel by
// pixel.
void expectPicture(const XServer& server, ::Window window, int left = 0, int top = 0, Colour shift = 0) {
    const test::Capture shown = server.capture(window, left, top, test::pictureWidth, test::pictureHeight);
    ASSERT_EQ(shown.pixels.size(), static_cast<std::size_t>(test::pictureWidth * test::pictureHeight))
        << "could not read the window";
    expectPixels(shown, [shift](int x, int y) { return test::expectedPicturePixel(x, y, shift); }, "mismatch");
}

// openScreen on `server` for the span of a test; the screen is closed before the server goes.
class OpenScreen {
public:
    OpenScreen(const XServer& server, int flags) : server_(server) {
        setenv("DISPLAY", server.displayName().c_str(), 1);
        result_ = openScreen(640, 480, 32, 2, flags, 0);
        if (result_ == 0) window_ = server.findWindow(title, 5s);
        drainKeys();
    }
    ~OpenScreen() { closeScreen(); }
    OpenScreen(const OpenScreen&) = delete;
    OpenScreen& operator=(const OpenScreen&) = delete;

    int result() const { return result_; }
    ::Window window() const { return window_; }
    // After a mode switch the window is a new one.
    ::Window refind() { return window_ = server_.findWindow(title, 5s); }
    // Alt+Enter, then up to 5 s for the other mode's window; true once there is a new one.
    bool switchMode() {
        const ::Window before = window_;
        server_.pressKey(XK_Return, {XK_Alt_L});
        const auto giveUp = Clock::now() + 5s;
        while ((refind() == before || window_ == 0) && Clock::now() < giveUp) {
            std::this_thread::sleep_for(5ms);
        }
        return window_ != 0 && window_ != before;
    }

private:
    const XServer& server_;
    int result_ = 1;
    ::Window window_ = 0;
};

// ---- an 800 x 600 display: no 640-wide size, so always a centred window ----------------------

class WindowOnXvfb : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = XServer::startXvfb(serverOptions(800, 600)).release(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static XServer* server;
};
XServer* WindowOnXvfb::server = nullptr;

TEST_F(WindowOnXvfb, FullScreenCoversTheScreenWithThePictureCentredInBlack) {
    int widthBefore = 0, heightBefore = 0;
    server->screenSize(widthBefore, heightBefore);
    OpenScreen screen(*server, fullScreen | alphaPrimitives);
    ASSERT_EQ(screen.result(), 0);
    ASSERT_NE(screen.window(), 0u) << "no window titled " << title;
    const XServer::WindowInfo info = server->windowInfo(screen.window());
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
    EXPECT_TRUE(info.overrideRedirect) << "no window manager: the window places itself";
    test::drawTestPicture();
    expectPicture(*server, screen.window(), 80, 60);  // 1 x leaves a fifth of the height: crisp
    const test::Capture shown = server->captureAll(screen.window());
    ASSERT_EQ(shown.pixels.size(), 800u * 600u);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            if (x >= 80 && x < 720 && y >= 60 && y < 540) continue;
            ASSERT_EQ(shown.at(x, y), 0x000000u) << "bar pixel " << x << "," << y;
        }
    }
    int width = 0, height = 0;
    server->screenSize(width, height);
    EXPECT_EQ(width, widthBefore);
    EXPECT_EQ(height, heightBefore);
    // The bars belong to the window: the hidden pointer stays hidden over them too.
    hideMouseCursor();
    for (const auto& [x, y] : {std::pair{400, 300}, {10, 10}, {790, 590}}) {
        server->movePointer(x, y);
        EXPECT_TRUE(server->cursorIsInvisible()) << "pointer shown at " << x << "," << y;
    }
}

TEST_F(WindowOnXvfb, AFrameAppearsWholeAtTheLastUnlockOnly) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    expectPicture(*server, screen.window());  // shown by the time unlockScreen returned

    const Colour shift = 0x00FFFFFF;
    lockScreen();
    lockScreen();
    fillBox(0, 0, 639, 479, 0xFF0000FF);
    std::this_thread::sleep_for(50ms);  // time the event thread would need to show anything
    EXPECT_EQ(server->pixel(screen.window(), 0, 0), 0x203040u) << "visible inside the frame";
    unlockScreen(-1, -1);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server->pixel(screen.window(), 0, 0), 0x203040u) << "visible before the last unlock";
    test::drawTestPicture(shift);  // nested: still inside the outer lock
    EXPECT_EQ(server->pixel(screen.window(), 639, 479), 0x00FF00u) << "visible before the last unlock";
    unlockScreen(-1, -1);
    expectPicture(*server, screen.window(), 0, 0, shift);
}

TEST_F(WindowOnXvfb, DrawingOutsideAFrameIsShownAtOnce) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    struct Case {
        double left, top, right, bottom;
        Colour colour;
        int x, y;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 639, 479, 0xFFFFFFFF, 320, 240, 0xFFFFFF},
        {0, 0, 0, 0, 0xFF010203, 0, 0, 0x010203},
        {639, 479, 639, 479, 0xFFFEFDFC, 639, 479, 0xFEFDFC},
        {100, 100, 200, 200, 0x80000000, 150, 150, 0x7F7F7F},  // blended over white
    };
    for (const Case& c : cases) {
        fillBox(c.left, c.top, c.right, c.bottom, c.colour);
        EXPECT_EQ(server->pixel(screen.window(), c.x, c.y), c.expected)
            << "box colour " << hex(c.colour) << " at " << c.x << "," << c.y;
    }
}

void expectKeyStrings(const XServer& server);

// The same key strings in the window and in full screen (where the window grabs the keyboard).
TEST_F(WindowOnXvfb, KeysGiveTheirKeyStrings) {
    for (int flags : {alphaPrimitives, fullScreen | alphaPrimitives}) {
        SCOPED_TRACE((flags & fullScreen) != 0 ? "full screen" : "window");
        OpenScreen screen(*server, flags);
        ASSERT_NE(screen.window(), 0u);
        if ((flags & fullScreen) == 0) server->focus(screen.window());
        expectKeyStrings(*server);
    }
}

void expectKeyStrings(const XServer& server) {
    struct Case {
        const char* what;
        unsigned long keysym;
        std::vector<unsigned long> modifiers;
        KeyString expected;
    };
    const std::vector<Case> cases = {
        {"Up", XK_Up, {}, "\xffH"},
        {"Down", XK_Down, {}, "\xffP"},
        {"Left", XK_Left, {}, "\xffK"},
        {"Right", XK_Right, {}, "\xffM"},
        {"Shift+Up", XK_Up, {XK_Shift_L}, "\xffH"},
        {"Ctrl+Left", XK_Left, {XK_Control_L}, "\xffK"},
        {"Escape", XK_Escape, {}, "\x1b"},
        {"Enter", XK_Return, {}, "\r"},
        {"a", XK_a, {}, "a"},
        {"Shift+a", XK_a, {XK_Shift_L}, "A"},
        {"z", XK_z, {}, "z"},
        {"Ctrl+a", XK_a, {XK_Control_L}, "\x01"},
        {"Shift+1", XK_1, {XK_Shift_L}, "!"},
        {"F1", XK_F1, {}, "\xff;"},
        {"Shift+F1", XK_F1, {XK_Shift_L}, "\xff;"},
        {"Ctrl+F1", XK_F1, {XK_Control_L}, "\xff;"},
        {"Alt+F1", XK_F1, {XK_Alt_L}, "\xff;"},
        {"F10", XK_F10, {}, "\xff" "D"},
        {"Delete", XK_Delete, {}, "\x7f"},
        {"Home", XK_Home, {}, "\xffG"},
        {"Page Down", XK_Next, {}, "\xffQ"},
        {"BackSpace", XK_BackSpace, {}, "\b"},
        {"Tab", XK_Tab, {}, "\t"},
    };
    for (const Case& c : cases) {
        server.pressKey(c.keysym, c.modifiers);
        const KeyString key = nextKey();
        EXPECT_EQ(printable(key), printable(c.expected)) << c.what;
    }
    // Modifiers, F11 and F12 alone post nothing: the next key after them is the marker.
    for (unsigned long silent : {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_F11, XK_F12}) server.pressKey(silent);
    server.pressKey(XK_x);
    EXPECT_EQ(nextKey(), "x");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printable(pollKey()), "") << "a release posted a key";
}

TEST_F(WindowOnXvfb, KeysPressedWhileBusyWaitInOrder) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    server->focus(screen.window());
    lockScreen();  // the event thread is held off as by a long frame
    for (unsigned long keysym : {XK_b, XK_r, XK_a, XK_s, XK_k}) server->pressKey(keysym);
    std::this_thread::sleep_for(30ms);
    unlockScreen(-1, -1);
    std::string typed;
    for (int i = 0; i < 5; ++i) typed += nextKey();
    EXPECT_EQ(typed, "brask");
}

TEST_F(WindowOnXvfb, CloseRequestGivesTheCloseKeyAndTheWindowStays) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    server->sendCloseRequest(screen.window());
    EXPECT_EQ(printable(nextKey()), printable("\xffk"));
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(server->windowInfo(screen.window()).viewable);
    test::drawTestPicture();
    expectPicture(*server, screen.window());
}

TEST_F(WindowOnXvfb, HeldKeyRepeatsAndItsReleasePostsNothing) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    server->focus(screen.window());
    constexpr int delayMs = 200;
    constexpr int intervalMs = 40;
    server->setAutoRepeat(delayMs, intervalMs);
    std::vector<KeyString> keys;
    const auto pressed = Clock::now();
    server->keyDown(XK_Up);
    while (Clock::now() - pressed < 700ms) {
        if (KeyString key = pollKey(); !key.empty()) keys.push_back(key);
        std::this_thread::sleep_for(1ms);
    }
    server->keyUp(XK_Up);
    const auto heldMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count();
    std::this_thread::sleep_for(100ms);
    for (KeyString key; !(key = pollKey()).empty();) keys.push_back(key);
    server->setAutoRepeat(660, 40);

    // One press plus one key per repeat: at least a few repeats in 500 ms past the delay, at most
    // one per interval over the whole time held.
    EXPECT_GE(keys.size(), 4u);
    EXPECT_LE(static_cast<long long>(keys.size()), 2 + heldMs / intervalMs);
    for (const KeyString& key : keys) EXPECT_EQ(printable(key), printable("\xffH"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pollKey(), "") << "keys after the release";
}

TEST_F(WindowOnXvfb, ExposedWindowIsRedrawn) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    // The server keeps covered windows' contents here, so exposure is caused directly: the second
    // client clears the window and asks for Expose events. Holding the display lock keeps the
    // event thread from answering until the cleared window has been seen.
    lockScreen();
    XClearArea(server->client(), screen.window(), 0, 0, 0, 0, True);
    XSync(server->client(), False);
    EXPECT_EQ(server->pixel(screen.window(), 20, 20), 0x000000u) << "the window was not cleared";
    unlockScreen(1, 0);  // marks no rows: only the exposure can bring the picture back
    ASSERT_TRUE(server->waitForPixel(screen.window(), 20, 20, 0xFF0000, 2s)) << "not redrawn";
    expectPicture(*server, screen.window());
}

TEST_F(WindowOnXvfb, PointerIsHiddenOverTheWindowOnlyAfterHiding) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    server->movePointer(400, 300);  // over the window
    EXPECT_FALSE(server->cursorIsInvisible()) << "hidden before hideMouseCursor";
    hideMouseCursor();
    EXPECT_TRUE(server->cursorIsInvisible()) << "visible over the window after hideMouseCursor";
    server->movePointer(10, 10);  // on the desktop beside the window
    EXPECT_FALSE(server->cursorIsInvisible()) << "hidden away from the window";
    server->movePointer(400, 300);
    EXPECT_TRUE(server->cursorIsInvisible());
}

// ---- a 640 x 480 display: full screen is possible (no real switch, the size is already right) --

class FullScreenOnXvfb : public WindowOnXvfb {
protected:
    static void SetUpTestSuite() { server = XServer::startXvfb(serverOptions(640, 480)).release(); }
};

TEST_F(FullScreenOnXvfb, FullScreenWindowGrabsTheKeyboard) {
    OpenScreen screen(*server, fullScreen | alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    const XServer::WindowInfo info = server->windowInfo(screen.window());
    EXPECT_TRUE(info.overrideRedirect);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    test::drawTestPicture();
    expectPicture(*server, screen.window());
    // With the focus nowhere, keys reach the window only through its grab.
    XSetInputFocus(server->client(), None, RevertToNone, CurrentTime);
    XSync(server->client(), False);
    server->pressKey(XK_q);
    EXPECT_EQ(nextKey(), "q");
}

TEST_F(FullScreenOnXvfb, AltEnterSwitchesBothWaysKeepingThePicture) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    server->focus(screen.window());
    for (bool expectFull : {true, false, true}) {
        ASSERT_TRUE(screen.switchMode()) << "no switch to " << (expectFull ? "full screen" : "a window");
        EXPECT_EQ(server->windowInfo(screen.window()).overrideRedirect, expectFull);
        ASSERT_TRUE(server->waitForPixel(screen.window(), 639, 479, 0x00FF00, 2s));
        expectPicture(*server, screen.window());
        if (!expectFull) server->focus(screen.window());
    }
    EXPECT_EQ(pollKey(), "") << "Alt+Enter posted a key";
}

// Xlib's error handler is one per process: X errors met by another connection on another thread
// while the game switches modes (and traps its own errors) go to that connection's handler, and
// the game's trap neither sees them nor loses its own.
TEST_F(FullScreenOnXvfb, OtherConnectionsErrorsDuringSwitchesStayTheirs) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    server->focus(screen.window());
    // A second server's test connection, used by that thread alone; its errors are ignored.
    auto other = XServer::startXvfb(serverOptions(320, 240));
    std::atomic<bool> stop{false};
    std::atomic<int> errorsMade{0};
    std::thread erring([&] {
        Display* display = other->client();
        while (!stop) {
            XKillClient(display, 0x1);  // BadValue: no client owns this id
            XSync(display, False);
            ++errorsMade;
        }
    });
    for (bool expectFull : {true, false, true, false}) {
        ASSERT_TRUE(screen.switchMode()) << "no switch to " << (expectFull ? "full screen" : "a window");
        test::drawTestPicture();
        ASSERT_TRUE(server->waitForPixel(screen.window(), 639, 479, 0x00FF00, 2s));
        if (!expectFull) server->focus(screen.window());
    }
    stop = true;
    erring.join();
    EXPECT_GT(errorsMade.load(), 0);
    server->pressKey(XK_d);
    EXPECT_EQ(nextKey(), "d");
}

// ---- full screen on today's monitors: the picture scaled, by the server or by us ---------------

// How a 0xRRGGBB colour reads back from a window of `depth` bits: each channel cut to the visual's
// bits (5, 6, 5 at 16 bits) and widened again by repeating its top bits, as the fixture reads.
std::uint32_t shownAtDepth(std::uint32_t rgb, int depth) {
    if (depth != 16) return rgb;
    auto widen = [](std::uint32_t v, int bits) {
        const std::uint32_t top = v >> (8 - bits);
        return (top << (8 - bits)) | (top >> (2 * bits - 8));
    };
    return widen(rgb >> 16 & 255, 5) << 16 | widen(rgb >> 8 & 255, 6) << 8 | widen(rgb & 255, 5);
}

// Every pixel of the full-screen window: the test picture scaled `factor` times at (left, top),
// black elsewhere.
void expectScaledPicture(const XServer& server, ::Window window, int factor, int left, int top,
                         int depth, Colour shift = 0) {
    const test::Capture shown = server.captureAll(window);
    ASSERT_FALSE(shown.pixels.empty());
    const auto expected = [=](int x, int y) -> std::uint32_t {
        const int px = x - left, py = y - top;
        const bool inside = px >= 0 && py >= 0 && px < 640 * factor && py < 480 * factor;
        return inside ? shownAtDepth(test::expectedPicturePixel(px / factor, py / factor, shift), depth) : 0;
    };
    expectPixels(shown, expected, "scaled");
}

// Who scales: BRASK_X11_SCALING for this process's screen while it lives (nullptr: the cheaper way,
// timed over the first whole frames).
class ScalingWish {
public:
    explicit ScalingWish(const char* wish) {
        if (wish != nullptr) setenv("BRASK_X11_SCALING", wish, 1);
    }
    ~ScalingWish() { unsetenv("BRASK_X11_SCALING"); }
    ScalingWish(const ScalingWish&) = delete;
    ScalingWish& operator=(const ScalingWish&) = delete;
};

TEST(FullScreenScaling, WholeFactorsGiveSolidSquaresInsideBlackBars) {
    struct Case {
        const char* what;
        int width, height, depth;
        std::vector<std::string> extraArgs;
        const char* scaling;
        int factor, left, top;
    };
    const std::vector<Case> cases = {
        {"1920 x 1080, scaled by the server", 1920, 1080, 24, {}, "server", 2, 320, 60},
        {"1920 x 1080, scaled here though the server has Render", 1920, 1080, 24, {}, "client", 2, 320, 60},
        {"1920 x 1080 without Render, scaled here", 1920, 1080, 24, {"-extension", "RENDER"}, nullptr, 2, 320, 60},
        {"1920 x 1080 without shared memory", 1920, 1080, 24, {"-extension", "MIT-SHM"}, nullptr, 2, 320, 60},
        {"2560 x 1440", 2560, 1440, 24, {}, nullptr, 3, 320, 0},
        {"2560 x 1440, scaled here", 2560, 1440, 24, {}, "client", 3, 320, 0},
        {"3840 x 2160", 3840, 2160, 24, {}, nullptr, 4, 640, 120},
        {"3840 x 2160, scaled here", 3840, 2160, 24, {}, "client", 4, 640, 120},
        {"1280 x 960 at 16 bits without Render", 1280, 960, 16, {"-extension", "RENDER"}, nullptr, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = XServer::startXvfb(serverOptions(c.width, c.height, c.depth, c.extraArgs));
        ScalingWish wish(c.scaling);
        OpenScreen screen(*server, fullScreen | alphaPrimitives);
        ASSERT_NE(screen.window(), 0u);
        const XServer::WindowInfo info = server->windowInfo(screen.window());
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        test::drawTestPicture();
        expectScaledPicture(*server, screen.window(), c.factor, c.left, c.top, c.depth);
        // One changed pixel reaches the window as one square, its neighbours untouched.
        fillBox(7, 3, 7, 3, 0xFF00FFFF);
        const int f = c.factor;
        const test::Capture block = server->capture(screen.window(), c.left + 6 * f, c.top + 2 * f, 3 * f, 3 * f);
        for (int y = 0; y < 3 * f; ++y) {
            for (int x = 0; x < 3 * f; ++x) {
                const bool centre = x / f == 1 && y / f == 1;
                const std::uint32_t expected = shownAtDepth(
                    centre ? 0x00FFFFu : test::expectedPicturePixel(6 + x / f, 2 + y / f), c.depth);
                ASSERT_EQ(block.at(x, y), expected) << x << "," << y;
            }
        }
    }
}

// Until the screen has been quiet for a moment every frame goes by the server; then the event
// thread sends the page once by us, and whole frames go by the server and by us in turn, changed
// rows in between by us: every one of them, and every frame after the choice, shows exactly.
TEST(FullScreenScaling, EveryFrameIsExactWhileTheCheaperWayIsFoundAndAfter) {
    auto server = XServer::startXvfb(serverOptions(1920, 1080));
    OpenScreen screen(*server, fullScreen | alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    for (Colour frame = 0; frame < 15; ++frame) {  // the quiet one, ten timed, three after the choice
        SCOPED_TRACE("whole frame " + std::to_string(frame));
        const Colour shift = (frame * 0x00251D13u) & 0x00FFFFFFu;  // alpha kept: boxes stay opaque
        test::drawTestPicture(shift);
        expectScaledPicture(*server, screen.window(), 2, 320, 60, 24, shift);
        if (frame == 1) {
            // Quiet: the page on the screen goes once through our scaling, and must show the same.
            std::this_thread::sleep_for(300ms);
            expectScaledPicture(*server, screen.window(), 2, 320, 60, 24, shift);
        }
        fillBox(100, 200, 100, 201, 0xFF123456);  // two rows changed outside a frame
        ASSERT_TRUE(server->waitForPixel(screen.window(), 320 + 201, 60 + 403, 0x123456, 2s));
        EXPECT_EQ(server->pixel(screen.window(), 320 + 201, 60 + 404), test::expectedPicturePixel(100, 202, shift));
    }
}

// A picture of four flat-coloured quarters, fitted smoothly to the height of a 1366 x 768 screen:
// inside each quarter the colour is exact, across the borders between them it is blended, the bars
// stay black; a change to one quarter reaches the screen without touching the others.
TEST(FullScreenScaling, SmoothFitKeepsFlatColoursExactAndBlendsTheirBorders) {
    constexpr Colour quarters[4] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF};
    constexpr int left = 171, width = 1024, height = 768, midX = left + 512, midY = 384;
    for (const std::vector<std::string>& extraArgs : {std::vector<std::string>{}, {"-extension", "RENDER"}}) {
        SCOPED_TRACE(extraArgs.empty() ? "scaled by the server" : "scaled here");
        auto server = XServer::startXvfb(serverOptions(1366, 768, 24, extraArgs));
        OpenScreen screen(*server, fullScreen | alphaPrimitives);
        ASSERT_NE(screen.window(), 0u);
        Colour topLeft = quarters[0];
        for (Colour change : {Colour{0}, Colour{0xFFFFFF00}}) {
            lockScreen();
            if (change == 0) {
                fillBox(0, 0, 319, 239, quarters[0]);
                fillBox(320, 0, 639, 239, quarters[1]);
                fillBox(0, 240, 319, 479, quarters[2]);
                fillBox(320, 240, 639, 479, quarters[3]);
            } else {
                fillBox(0, 0, 319, 239, topLeft = change);
            }
            unlockScreen(-1, -1);
            const test::Capture shown = server->captureAll(screen.window());
            ASSERT_EQ(shown.width, 1366);
            int blended = 0;
            for (int y = 0; y < shown.height; ++y) {
                for (int x = 0; x < shown.width; ++x) {
                    const std::uint32_t pixel = shown.at(x, y);
                    if (x < left || x >= left + width) {
                        ASSERT_EQ(pixel, 0u) << "bar " << x << "," << y;
                        continue;
                    }
                    const int quarter = (y >= midY) * 2 + (x >= midX);
                    const Colour expected = (quarter == 0 ? topLeft : quarters[quarter]) & 0xFFFFFF;
                    if (std::abs(x - midX) > 2 && std::abs(y - midY) > 2) {
                        ASSERT_EQ(pixel, expected) << x << "," << y;
                    } else if (pixel != (topLeft & 0xFFFFFF) && pixel != (quarters[1] & 0xFFFFFF) &&
                               pixel != (quarters[2] & 0xFFFFFF) && pixel != (quarters[3] & 0xFFFFFF)) {
                        ++blended;
                    }
                }
            }
            // Each of the 768 rows crosses the middle column, each of the 1024 columns the middle row.
            EXPECT_GE(blended, width + height - 10);
            if (change == 0 && extraArgs.empty()) {
                XServer::saveScreenshot(shown, "/tmp/brask-x11-smooth-1366x768.png");
            }
        }
    }
}

// Scaled here, a frame reaches the window in bands that the server copies while the next is
// scaled: the picture on the screen is the rule's own, pixel for pixel, for whole factors and the
// smooth fit, whole frames and a run of changed rows that starts and ends inside bands alike.
TEST(FullScreenScaling, ScaledHereIsTheRulesPictureAcrossBands) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::string> extraArgs;
        const char* scaling;
        bool smooth;
    };
    const std::vector<Case> cases = {
        {"smooth fit without Render", 1366, 768, {"-extension", "RENDER"}, nullptr, true},
        {"smooth fit with Render, scaled here", 1366, 768, {}, "client", true},
        {"4 x with Render, scaled here", 3840, 2160, {}, "client", false},
        {"3 x without Render", 2560, 1440, {"-extension", "RENDER"}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureFit fit = fitPicture(640, 480, c.width, c.height);
        ASSERT_EQ(fit.smooth, c.smooth);
        auto server = XServer::startXvfb(serverOptions(c.width, c.height, 24, c.extraArgs));
        ScalingWish wish(c.scaling);
        OpenScreen screen(*server, fullScreen | alphaPrimitives);
        ASSERT_NE(screen.window(), 0u);
        std::vector<std::uint32_t> page(640 * 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) page[std::size_t(y) * 640 + x] = test::expectedPicturePixel(x, y);
        }
        const auto expectRulesPicture = [&](const std::string& name) {
            std::vector<std::uint32_t> scaled(std::size_t(fit.picture.width) * fit.picture.height);
            scalePictureRows(page.data(), 640 * 4, 640, 480, fit, scaled.data(), fit.picture.width * 4, 0, 479);
            const auto expected = [&](int x, int y) -> std::uint32_t {
                const int px = x - fit.picture.x, py = y - fit.picture.y;
                if (px < 0 || px >= fit.picture.width || py < 0 || py >= fit.picture.height) return 0;
                return scaled[std::size_t(py) * fit.picture.width + px];
            };
            expectPixels(server->captureAll(screen.window()), expected, name);
        };
        test::drawTestPicture();
        expectRulesPicture("whole");
        constexpr int firstChanged = 150, lastChanged = 330;
        fillBox(40, firstChanged, 599, lastChanged, 0xFF6080A0);
        for (int y = firstChanged; y <= lastChanged; ++y) {
            for (int x = 40; x < 600; ++x) page[std::size_t(y) * 640 + x] = 0x6080A0;
        }
        expectRulesPicture("rows");
    }
}

// Two monitors side by side: full screen covers the one the window is on, never both, and the
// window comes back centred on it.
TEST(FullScreenMonitors, FullScreenCoversTheMonitorOfTheWindow) {
    auto server = XServer::startXvfb(serverOptions(2048, 768));
    server->setMonitors({{0, 0, 1024, 768}, {1024, 0, 1024, 768}});
    {
        OpenScreen screen(*server, fullScreen | alphaPrimitives);  // not shown yet: the first one
        ASSERT_NE(screen.window(), 0u);
        const XServer::WindowInfo info = server->windowInfo(screen.window());
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.width, 1024);
        EXPECT_EQ(info.height, 768);
    }
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    XMoveWindow(server->client(), screen.window(), 1300, 100);  // mostly on the right-hand monitor
    XSync(server->client(), False);
    server->focus(screen.window());
    const struct {
        int x, y, width, height;
    } expected[] = {{1024, 0, 1024, 768}, {1024 + 192, 144, 640, 480}};
    for (const auto& where : expected) {
        ASSERT_TRUE(screen.switchMode());
        const XServer::WindowInfo info = server->windowInfo(screen.window());
        EXPECT_EQ(info.x, where.x);
        EXPECT_EQ(info.y, where.y);
        EXPECT_EQ(info.width, where.width);
        EXPECT_EQ(info.height, where.height);
        // The corner's green reaches the window's bottom-right pixel at either scale.
        EXPECT_TRUE(server->waitForPixel(screen.window(), where.width - 1, where.height - 1, 0x00FF00, 2s));
    }
}

// The monitor covered in full screen goes (unplugged): full screen moves to the one that is left,
// and Alt+Enter then centres the window there, not on the monitor that is gone.
TEST(FullScreenMonitors, FullScreenMovesWhenItsMonitorGoes) {
    auto server = XServer::startXvfb(serverOptions(2048, 768));
    server->setMonitors({{0, 0, 1024, 768}, {1024, 0, 1024, 768}});
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    XMoveWindow(server->client(), screen.window(), 1300, 100);
    XSync(server->client(), False);
    server->focus(screen.window());
    ASSERT_TRUE(screen.switchMode());
    EXPECT_EQ(server->windowInfo(screen.window()).x, 1024);
    // The right-hand monitor goes. Xvfb announces no change for a monitor deleted alone; a real
    // unplug comes with the screen's own change notice, which setting its size again sends.
    Display* client = server->client();
    XRRDeleteMonitor(client, DefaultRootWindow(client), XInternAtom(client, "TEST1", False));
    XRRSetScreenSize(client, DefaultRootWindow(client), 2048, 768, 2048 / 4, 768 / 4);
    XSync(client, False);
    const auto giveUp = Clock::now() + 5s;
    while (server->windowInfo(screen.window()).x != 0 && Clock::now() < giveUp) std::this_thread::sleep_for(5ms);
    const XServer::WindowInfo moved = server->windowInfo(screen.window());
    EXPECT_EQ(moved.x, 0);
    EXPECT_EQ(moved.y, 0);
    EXPECT_EQ(moved.width, 1024);
    EXPECT_EQ(moved.height, 768);
    EXPECT_TRUE(server->waitForPixel(screen.window(), 1023, 767, 0x00FF00, 2s));
    ASSERT_TRUE(screen.switchMode());
    const XServer::WindowInfo centred = server->windowInfo(screen.window());
    EXPECT_EQ(centred.x, 192);
    EXPECT_EQ(centred.y, 144);
}

// A window left on a monitor that goes comes back, centred on the one that is left.
TEST(FullScreenMonitors, AWindowOnAMonitorThatGoesComesBack) {
    auto server = XServer::startXvfb(serverOptions(2048, 768));
    server->setMonitors({{0, 0, 1024, 768}, {1024, 0, 1024, 768}});
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    Display* client = server->client();
    XMoveWindow(client, screen.window(), 1300, 100);  // wholly on the right-hand monitor
    XSync(client, False);
    XRRDeleteMonitor(client, DefaultRootWindow(client), XInternAtom(client, "TEST1", False));
    XRRSetScreenSize(client, DefaultRootWindow(client), 2048, 768, 2048 / 4, 768 / 4);  // as above
    XSync(client, False);
    const auto giveUp = Clock::now() + 5s;
    while (server->windowInfo(screen.window()).x != 192 && Clock::now() < giveUp) std::this_thread::sleep_for(5ms);
    const XServer::WindowInfo info = server->windowInfo(screen.window());
    EXPECT_EQ(info.x, 192);
    EXPECT_EQ(info.y, 144);
    expectPicture(*server, screen.window());
}

// ---- the window resized by the player ---------------------------------------------------------

// A smooth fit in `window`: black outside the fitted picture, and inside it the colour of every
// test-picture pixel whose neighbourhood is flat (the filter mixes only neighbours), sampled.
void expectSmoothPicture(const XServer& server, ::Window window, const PictureFit& fit) {
    const test::Capture shown = server.captureAll(window);
    ASSERT_FALSE(shown.pixels.empty());
    const PixelRect& p = fit.picture;
    int mismatches = 0;
    std::ostringstream report;
    const auto mismatch = [&](int x, int y, std::uint32_t expected) {
        if (++mismatches <= 5) report << " (" << x << "," << y << ") expected " << hex(expected) << " actual " << hex(shown.at(x, y));
    };
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const bool inside = x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height;
            if (!inside && shown.at(x, y) != 0) mismatch(x, y, 0);
        }
    }
    const auto flat = [](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = std::clamp(x + dx, 0, 639), ny = std::clamp(y + dy, 0, 479);
                if (test::expectedPicturePixel(nx, ny) != test::expectedPicturePixel(x, y)) return false;
            }
        }
        return true;
    };
    int sampled = 0;
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 9) {
            if (!flat(x, y)) continue;
            const int wx = p.x + (2 * x + 1) * p.width / 1280, wy = p.y + (2 * y + 1) * p.height / 960;
            ++sampled;
            if (shown.at(wx, wy) != test::expectedPicturePixel(x, y)) mismatch(wx, wy, test::expectedPicturePixel(x, y));
        }
    }
    EXPECT_GT(sampled, 1000);
    if (mismatches > 0) {
        const std::string path = "/tmp/brask-x11-smooth-window-" + std::to_string(getpid()) + ".png";
        XServer::saveScreenshot(shown, path);
        ADD_FAILURE() << mismatches << " pixels differ:" << report.str() << "; screenshot " << path;
    }
}

// Waits until `window` has the size asked for and the picture's bottom-right corner (green) shows
// where the fit puts it.
bool waitForFit(const XServer& server, ::Window window, int width, int height, const PictureFit& fit) {
    const auto giveUp = Clock::now() + 5s;
    while (Clock::now() < giveUp) {
        const XServer::WindowInfo info = server.windowInfo(window);
        if (info.width == width && info.height == height) break;
        std::this_thread::sleep_for(5ms);
    }
    return server.waitForPixel(window, fit.picture.x + fit.picture.width - 1,
                               fit.picture.y + fit.picture.height - 1, 0x00FF00, 5s);
}

// The player resizes or maximises the window: the picture is scaled by the full-screen rule
// between black bars, sharp at exactly 2 x, smooth where no whole factor fits, itself again at
// 640 x 480; keys keep arriving, and Alt+Enter there and back gives the window its size again.
// With no window manager the window took the focus when it was mapped: the pointer is elsewhere.
TEST(ResizedWindow, ScaledByTheFullScreenRuleKeysStillArrive) {
    for (const bool underOpenbox : {false, true}) {
        SCOPED_TRACE(underOpenbox ? "under openbox" : "without a window manager");
        auto server = XServer::startXvfb(serverOptions(2560, 1440));
        std::unique_ptr<test::WindowManager> manager;
        if (underOpenbox) manager = std::make_unique<test::WindowManager>(*server);
        server->movePointer(2550, 1430);
        OpenScreen screen(*server, alphaPrimitives);
        ASSERT_NE(screen.window(), 0u);
        test::drawTestPicture();
        server->pressKey(XK_a);
        EXPECT_EQ(nextKey(), "a") << "the window has no focus";
        struct Size {
            int width, height;
        };
        for (const Size size : {Size{1280, 960}, Size{1100, 900}, Size{640, 480}, Size{1280, 960}}) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            XMoveResizeWindow(server->client(), screen.window(), 40, 40, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height));
            XSync(server->client(), False);
            const PictureFit fit = fitPicture(640, 480, size.width, size.height);
            ASSERT_TRUE(waitForFit(*server, screen.window(), size.width, size.height, fit));
            if (fit.smooth) {
                expectSmoothPicture(*server, screen.window(), fit);
            } else {
                expectScaledPicture(*server, screen.window(), fit.factor, fit.picture.x, fit.picture.y, 24);
            }
            XServer::saveScreenshot(server->captureAll(screen.window()),
                                    "/tmp/brask-x11-window-" + std::to_string(size.width) + "x" +
                                        std::to_string(size.height) + (underOpenbox ? "-openbox" : "-bare") + ".png");
            server->pressKey(XK_b);
            EXPECT_EQ(nextKey(), "b");
        }
        for (bool expectFull : {true, false}) {
            ASSERT_TRUE(screen.switchMode()) << "no switch to " << (expectFull ? "full screen" : "a window");
            if (!expectFull && underOpenbox) server->focus(screen.window());
        }
        const PictureFit fit = fitPicture(640, 480, 1280, 960);
        ASSERT_TRUE(waitForFit(*server, screen.window(), 1280, 960, fit)) << "the window's size is lost";
        expectScaledPicture(*server, screen.window(), 2, 0, 0, 24);
        server->pressKey(XK_c);
        EXPECT_EQ(nextKey(), "c");
    }
}

// ---- fallbacks ---------------------------------------------------------------------------------

class WithoutSharedMemory : public WindowOnXvfb {
protected:
    static void SetUpTestSuite() {
        server = XServer::startXvfb(serverOptions(640, 480, 24, {"-extension", "MIT-SHM"})).release();
    }
};

TEST_F(WithoutSharedMemory, FramesStillShowInAWindowAndFullScreen) {
    for (int flags : {alphaPrimitives, fullScreen | alphaPrimitives}) {
        OpenScreen screen(*server, flags);
        ASSERT_EQ(screen.result(), 0);
        ASSERT_NE(screen.window(), 0u);
        EXPECT_EQ(server->windowInfo(screen.window()).overrideRedirect, (flags & fullScreen) != 0);
        test::drawTestPicture();
        expectPicture(*server, screen.window());
        fillBox(0, 0, 9, 9, 0xFF0000FF);
        EXPECT_EQ(server->pixel(screen.window(), 5, 5), 0x0000FFu);
    }
}

class SixteenBitDisplay : public WindowOnXvfb {
protected:
    static void SetUpTestSuite() { server = XServer::startXvfb(serverOptions(640, 480, 16)).release(); }
};

TEST_F(SixteenBitDisplay, PixelsAreConvertedToTheVisualsLayout) {
    OpenScreen screen(*server, alphaPrimitives);
    ASSERT_NE(screen.window(), 0u);
    test::drawTestPicture();
    const x11::PixelLayout layout{0xF800, 0x07E0, 0x001F, 16};
    int mismatches = 0;
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 5) {
            const unsigned long expected = x11::pixelRule(test::expectedPicturePixel(x, y), layout);
            const unsigned long actual = server->rawPixel(screen.window(), x, y);
            if (actual != expected && ++mismatches <= 5) {
                ADD_FAILURE() << "(" << x << "," << y << ") expected " << hex(static_cast<std::uint32_t>(expected))
                              << " actual " << hex(static_cast<std::uint32_t>(actual));
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- no display ----------------------------------------------------------------------------------

TEST(NoDisplay, OpenScreenFailsWithOneLineReason) {
    struct Case {
        const char* display;  // null: not set
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, "brask: cannot open the window: DISPLAY is not set\n"},
        {"", "brask: cannot open the window: DISPLAY is not set\n"},
        {":4093", "brask: cannot open the window: display :4093 refused the connection\n"},
    };
    for (const Case& c : cases) {
        if (c.display == nullptr) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", c.display, 1);
        }
        ::testing::internal::CaptureStderr();
        const int result = openScreen(640, 480, 32, 2, fullScreen | alphaPrimitives, 0);
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1) << (c.display ? c.display : "unset");
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(createImage(4, 4), nullptr) << "a screen exists after the failure";
    }
}

}  // namespace
}  // namespace brask
