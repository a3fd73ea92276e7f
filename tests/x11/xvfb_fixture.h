// A real X server for tests, and a second client that looks at and types into the program's window.
//
//   auto server = brask::test::XServer::startXvfb({.width = 640, .height = 480});
//   setenv("DISPLAY", server->displayName().c_str(), 1);   // or pass it to a child process
//   ... the program opens its window ...
//   ::Window w = server->findWindow("brask", 5s);
//   server->focus(w);
//   server->pressKey(XK_a, {XK_Shift_L});
//   EXPECT_TRUE(server->waitForPixel(w, 10, 10, 0xFF0000, 2s));
//
// The server runs in its own process and dies with the XServer object (SIGTERM, then SIGKILL), also
// when a test fails or throws, and with the test process itself (parent-death signal). Start-up
// failures throw std::runtime_error with the server's last words.
//
// Pixels are returned as 0xRRGGBB whatever the window's depth: each channel is scaled to 8 bits by
// repeating its top bits (a 5-bit 31 becomes 255). rawPixel gives the window's own value.
//
// One XServer is used from one thread at a time.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "tests/support/child_process.h"

namespace brask::test {

struct XvfbOptions {
    int width = 640;
    int height = 480;
    int depth = 24;
    std::vector<std::string> extraArgs;  // e.g. {"-extension", "MIT-SHM"}
};

// A rectangle of pixels read from a window, 0xRRGGBB, row by row.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class XServer {
public:
    // Xvfb on a free display number: -displayfd FD -screen 0 WxHxD -nolisten tcp, plus extraArgs.
    static std::unique_ptr<XServer> startXvfb(const XvfbOptions& options = {});

    // Xorg with the dummy video driver, its own config and log in `workDir` (created if needed):
    // modes 1024x768 (current), 800x600 and 640x480 at depth 24, so RandR can really switch sizes.
    static std::unique_ptr<XServer> startXorgDummy(const std::string& workDir);

    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& displayName() const { return displayName_; }  // ":N"
    Display* client() const { return client_; }                        // the test's own connection
    pid_t pid() const { return pid_; }

    // The first top-level window whose WM_NAME is `title`, polled until `timeout`; 0 if none.
    ::Window findWindow(std::string_view title, std::chrono::milliseconds timeout) const;
    // Windows named `title` right now, at any depth (a window manager puts its frames between the
    // root and the program's window; a mode switch replaces the window).
    std::vector<::Window> windowsNamed(std::string_view title) const;

    // Gives `window` the keyboard focus (there is no window manager to do it).
    void focus(::Window window) const;

    // XTest key events, as from a real keyboard (send_event 0). pressKey holds the modifiers, presses
    // and releases the key, then releases the modifiers.
    void pressKey(unsigned long keysym, const std::vector<unsigned long>& modifiers = {}) const;
    void keyDown(unsigned long keysym) const;
    void keyUp(unsigned long keysym) const;
    // Server-wide key repeat: first repeat after delayMs, then every intervalMs.
    void setAutoRepeat(int delayMs, int intervalMs) const;

    // What a window manager sends when the close button is pressed.
    void sendCloseRequest(::Window window) const;

    // Pixels of `window`, relative to its top-left corner.
    std::uint32_t pixel(::Window window, int x, int y) const;
    unsigned long rawPixel(::Window window, int x, int y) const;
    Capture capture(::Window window, int x, int y, int width, int height) const;
    Capture captureAll(::Window window) const;  // the whole window
    // Polls pixel(window, x, y) until it equals `expected` or `timeout` passes.
    bool waitForPixel(::Window window, int x, int y, std::uint32_t expected, std::chrono::milliseconds timeout) const;

    // For humans looking at a failure: ".png" or ".ppm" by the file name's end. False on failure.
    static bool saveScreenshot(const Capture& capture, const std::string& path);

    // Window facts: position on the root, size, override-redirect (full-screen windows), mapped.
    struct WindowInfo {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool overrideRedirect = false;
        bool viewable = false;
    };
    WindowInfo windowInfo(::Window window) const;

    // The screen's current size as RandR reports it.
    void screenSize(int& width, int& height) const;
    // The whole screen's pixels, from the root window.
    Capture captureScreen() const;

    // Replaces the server's RandR monitors with these rectangles (root coordinates), in this order:
    // the first takes over the server's own output, the others are monitors without one.
    struct Monitor {
        int x, y, width, height;
    };
    void setMonitors(const std::vector<Monitor>& monitors) const;

    // Whether an EWMH window manager runs (its check window names itself).
    bool windowManagerRunning() const;
    // Whether `window` has the EWMH full-screen state set (by the program or its window manager).
    bool hasFullScreenState(::Window window) const;

    // Moves the pointer to (x, y) on the root window, as a real mouse would.
    void movePointer(int x, int y) const;
    // Whether the cursor the server shows right now has no visible pixel (all alpha 0).
    bool cursorIsInvisible() const;

private:
    XServer() = default;
    void start(const std::vector<std::string>& argv, const std::string& logPath, std::chrono::seconds timeout);
    void stop();
    unsigned keycodeOf(unsigned long keysym) const;

    pid_t pid_ = -1;
    std::string displayName_;
    std::string logPath_;
    Display* client_ = nullptr;
};

// openbox, a small window manager that honours the EWMH full-screen state, on `server` for the
// object's life. The constructor returns once the manager is running; it throws when openbox is
// missing or does not come up.
class WindowManager {
public:
    explicit WindowManager(const XServer& server);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace brask::test
