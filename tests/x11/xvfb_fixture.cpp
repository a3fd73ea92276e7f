#include "tests/x11/xvfb_fixture.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace brask::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The display-number pipe is handed to the server as this descriptor.
constexpr int displayFdInChild = 3;

std::string lastLines(const std::string& path, int lines) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::string text;
    for (std::size_t i = all.size() > static_cast<std::size_t>(lines) ? all.size() - lines : 0; i < all.size(); ++i) {
        text += all[i] + "\n";
    }
    return text;
}

// The test's own connection must not die on the errors a race with the program can cause (a window
// destroyed between listing and reading it): they are ignored on test connections and passed on
// for every other connection.
std::vector<Display*> testConnections;
XErrorHandler previousErrorHandler = nullptr;
int onTestError(Display* display, XErrorEvent* error) {
    for (Display* own : testConnections) {
        if (own == display) return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// 0 .. mask's largest value scaled to 8 bits by repeating the top bits.
std::uint32_t channelTo8Bits(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint32_t>(value >> (bits - 8));
    unsigned long out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | value;
        filled += bits;
    }
    return static_cast<std::uint32_t>(out >> (filled - 8));
}

std::uint32_t toRgb(unsigned long pixel, const Visual* visual) {
    return channelTo8Bits(pixel, visual->red_mask) << 16 | channelTo8Bits(pixel, visual->green_mask) << 8 |
           channelTo8Bits(pixel, visual->blue_mask);
}

std::string windowName(Display* display, ::Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

}  // namespace

std::unique_ptr<XServer> XServer::startXvfb(const XvfbOptions& options) {
    std::unique_ptr<XServer> server(new XServer);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(displayFdInChild), "-screen", "0",
                                     std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                                         std::to_string(options.depth),
                                     "-nolisten", "tcp"};
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
    char logTemplate[] = "/tmp/brask-xvfb-log-XXXXXX";
    int logFd = mkstemp(logTemplate);
    if (logFd >= 0) ::close(logFd);
    server->start(argv, logTemplate, 20s);
    return server;
}

std::unique_ptr<XServer> XServer::startXorgDummy(const std::string& workDir) {
    std::filesystem::create_directories(workDir + "/conf.d");
    const std::string configPath = workDir + "/xorg.conf";
    std::ofstream config(configPath);
    config << "Section \"ServerFlags\"\n"
              "  Option \"AutoAddDevices\" \"false\"\n"
              "  Option \"AutoEnableDevices\" \"false\"\n"
              "EndSection\n"
              "Section \"Device\"\n"
              "  Identifier \"dummy\"\n"
              "  Driver \"dummy\"\n"
              "  VideoRam 64000\n"
              "EndSection\n"
              "Section \"Monitor\"\n"
              "  Identifier \"monitor\"\n"
              "  HorizSync 5.0 - 1000.0\n"
              "  VertRefresh 5.0 - 200.0\n"
              "  Modeline \"1024x768\" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync\n"
              "  Modeline \"800x600\" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync\n"
              "  Modeline \"640x480\" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync\n"
              "EndSection\n"
              "Section \"Screen\"\n"
              "  Identifier \"screen\"\n"
              "  Device \"dummy\"\n"
              "  Monitor \"monitor\"\n"
              "  DefaultDepth 24\n"
              "  SubSection \"Display\"\n"
              "    Depth 24\n"
              "    Modes \"1024x768\" \"800x600\" \"640x480\"\n"
              "    Virtual 1024 768\n"
              "  EndSubSection\n"
              "EndSection\n";
    config.close();
    std::unique_ptr<XServer> server(new XServer);
    const std::vector<std::string> argv = {"Xorg",    "-displayfd", std::to_string(displayFdInChild),
                                           "-noreset", "-nolisten", "tcp",
                                           "-config",  configPath,   "-configdir",
                                           workDir + "/conf.d", "-logfile", workDir + "/Xorg.log"};
    server->start(argv, workDir + "/Xorg.stderr", 30s);
    return server;
}

void XServer::start(const std::vector<std::string>& argv, const std::string& logPath, std::chrono::seconds timeout) {
    static const Status threadsReady = XInitThreads();
    (void)threadsReady;
    logPath_ = logPath;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the X server's display number");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (nullFd >= 0) dup2(nullFd, 0);
        if (logFd >= 0) {
            dup2(logFd, 1);
            dup2(logFd, 2);
        }
        if (ends[1] == displayFdInChild) {
            fcntl(displayFdInChild, F_SETFD, 0);
        } else {
            dup2(ends[1], displayFdInChild);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    ::close(ends[1]);
    if (logFd >= 0) ::close(logFd);
    if (nullFd >= 0) ::close(nullFd);
    if (pid_ < 0) {
        ::close(ends[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    std::string number;
    const auto giveUp = Clock::now() + timeout;
    bool complete = false;
    while (!complete && Clock::now() < giveUp) {
        pollfd readable{ends[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char c;
        const ssize_t got = ::read(ends[0], &c, 1);
        if (got <= 0) break;  // the server ended without a display
        if (c == '\n') {
            complete = !number.empty();
        } else {
            number += c;
        }
    }
    ::close(ends[0]);
    if (!complete) {
        stop();
        throw std::runtime_error(argv[0] + " did not start:\n" + lastLines(logPath, 15));
    }
    displayName_ = ":" + number;
    client_ = XOpenDisplay(displayName_.c_str());
    if (client_ == nullptr) {
        stop();
        throw std::runtime_error("cannot connect to " + argv[0] + " on " + displayName_);
    }
    testConnections.push_back(client_);
    if (previousErrorHandler == nullptr) previousErrorHandler = XSetErrorHandler(onTestError);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(client_, &eventBase, &errorBase, &major, &minor)) {
        stop();
        throw std::runtime_error(argv[0] + " on " + displayName_ + " has no XTEST");
    }
}

void XServer::stop() {
    if (client_ != nullptr) {
        std::erase(testConnections, client_);
        XCloseDisplay(client_);
        client_ = nullptr;
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto giveUp = Clock::now() + 10s;
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > giveUp) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
}

XServer::~XServer() {
    stop();
    if (logPath_.starts_with("/tmp/brask-xvfb-log-")) std::remove(logPath_.c_str());
}

namespace {

void findNamed(Display* display, ::Window under, std::string_view title, int depth,
               std::vector<::Window>& found) {
    ::Window rootReturn, parent;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &rootReturn, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        if (windowName(display, children[i]) == title) {
            found.push_back(children[i]);
        } else if (depth < 3) {
            findNamed(display, children[i], title, depth + 1, found);
        }
    }
    if (children != nullptr) XFree(children);
}

::Window windowProperty(Display* display, ::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        value = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return value;
}

}  // namespace

std::vector<::Window> XServer::windowsNamed(std::string_view title) const {
    std::vector<::Window> found;
    findNamed(client_, DefaultRootWindow(client_), title, 0, found);
    return found;
}

Capture XServer::captureScreen() const {
    int width = 0, height = 0;
    screenSize(width, height);
    return capture(DefaultRootWindow(client_), 0, 0, width, height);
}

void XServer::setMonitors(const std::vector<Monitor>& monitors) const {
    const ::Window root = DefaultRootWindow(client_);
    int count = 0;
    XRRMonitorInfo* existing = XRRGetMonitors(client_, root, False, &count);
    const RROutput output = count > 0 && existing[0].noutput > 0 ? existing[0].outputs[0] : None;
    if (existing != nullptr) XRRFreeMonitors(existing);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const bool first = i == 0 && output != None;
        XRRMonitorInfo* monitor = XRRAllocateMonitor(client_, first ? 1 : 0);
        const std::string name = "TEST" + std::to_string(i);
        monitor->name = XInternAtom(client_, name.c_str(), False);
        monitor->primary = i == 0;
        monitor->x = monitors[i].x;
        monitor->y = monitors[i].y;
        monitor->width = monitors[i].width;
        monitor->height = monitors[i].height;
        monitor->mwidth = monitors[i].width / 4;  // about 100 pixels per inch
        monitor->mheight = monitors[i].height / 4;
        if (first) monitor->outputs[0] = output;
        XRRSetMonitor(client_, root, monitor);
        XFree(monitor);
    }
    XSync(client_, False);
}

bool XServer::windowManagerRunning() const {
    const Atom check = XInternAtom(client_, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window named = windowProperty(client_, DefaultRootWindow(client_), check);
    return named != 0 && windowProperty(client_, named, check) == named;
}

bool XServer::hasFullScreenState(::Window window) const {
    const Atom state = XInternAtom(client_, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(client_, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(client_, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == fullScreen;
    }
    if (data != nullptr) XFree(data);
    return found;
}

WindowManager::WindowManager(const XServer& server) {
    const char* const path = "/usr/bin/openbox";
    if (access(path, X_OK) != 0) throw std::runtime_error("openbox is not installed");
    process_ = std::make_unique<ChildProcess>(path, std::vector<std::string>{"--sm-disable"},
                                              std::vector<std::string>{"DISPLAY=" + server.displayName()});
    const auto giveUp = Clock::now() + 10s;
    while (!server.windowManagerRunning()) {
        if (Clock::now() > giveUp) {
            throw std::runtime_error("openbox did not start: " + process_->errorOutput());
        }
        std::this_thread::sleep_for(10ms);
    }
    // openbox names its check window before it handles map requests, and a request made in
    // between stays unanswered: ready means a probe window of our own has been mapped.
    Display* display = server.client();
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    bool mapped = false;
    while (!mapped && Clock::now() < giveUp) {
        XMapWindow(display, probe);
        XSync(display, False);
        for (int i = 0; i < 20 && !mapped; ++i) {
            std::this_thread::sleep_for(10ms);
            XWindowAttributes attributes;
            mapped = XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
        }
        if (!mapped) XUnmapWindow(display, probe);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (!mapped) throw std::runtime_error("openbox maps no window: " + process_->errorOutput());
}

WindowManager::~WindowManager() {
    process_->signal(SIGTERM);
    int status = 0;
    if (!process_->wait(status, 5s)) process_->signal(SIGKILL);
}

::Window XServer::findWindow(std::string_view title, std::chrono::milliseconds timeout) const {
    const auto giveUp = Clock::now() + timeout;
    while (true) {
        for (::Window window : windowsNamed(title)) {
            if (windowInfo(window).viewable) return window;
        }
        if (Clock::now() > giveUp) return 0;
        std::this_thread::sleep_for(10ms);
    }
}

void XServer::focus(::Window window) const {
    XSetInputFocus(client_, window, RevertToPointerRoot, CurrentTime);
    XSync(client_, False);
}

unsigned XServer::keycodeOf(unsigned long keysym) const {
    const unsigned keycode = XKeysymToKeycode(client_, keysym);
    if (keycode == 0) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
    return keycode;
}

void XServer::keyDown(unsigned long keysym) const {
    XTestFakeKeyEvent(client_, keycodeOf(keysym), True, CurrentTime);
    XSync(client_, False);
}

void XServer::keyUp(unsigned long keysym) const {
    XTestFakeKeyEvent(client_, keycodeOf(keysym), False, CurrentTime);
    XSync(client_, False);
}

void XServer::pressKey(unsigned long keysym, const std::vector<unsigned long>& modifiers) const {
    for (unsigned long modifier : modifiers) XTestFakeKeyEvent(client_, keycodeOf(modifier), True, CurrentTime);
    XTestFakeKeyEvent(client_, keycodeOf(keysym), True, CurrentTime);
    XTestFakeKeyEvent(client_, keycodeOf(keysym), False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        XTestFakeKeyEvent(client_, keycodeOf(*it), False, CurrentTime);
    }
    XSync(client_, False);
}

void XServer::setAutoRepeat(int delayMs, int intervalMs) const {
    XAutoRepeatOn(client_);
    XkbSetAutoRepeatRate(client_, XkbUseCoreKbd, static_cast<unsigned>(delayMs), static_cast<unsigned>(intervalMs));
    XSync(client_, False);
}

void XServer::sendCloseRequest(::Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(client_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(client_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(client_, window, False, NoEventMask, &event);
    XSync(client_, False);
}

unsigned long XServer::rawPixel(::Window window, int x, int y) const {
    XImage* image = XGetImage(client_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0UL;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

Capture XServer::capture(::Window window, int x, int y, int width, int height) const {
    Capture result;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(client_, window, &attributes)) return result;
    XImage* image = XGetImage(client_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return result;
    result.width = width;
    result.height = height;
    result.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            result.pixels.push_back(toRgb(XGetPixel(image, column, row), attributes.visual));
        }
    }
    XDestroyImage(image);
    return result;
}

std::uint32_t XServer::pixel(::Window window, int x, int y) const {
    Capture one = capture(window, x, y, 1, 1);
    return one.pixels.empty() ? 0xFFFFFFFFu : one.pixels[0];  // not a 0xRRGGBB value: no window
}

Capture XServer::captureAll(::Window window) const {
    const WindowInfo info = windowInfo(window);
    return capture(window, 0, 0, info.width, info.height);
}

bool XServer::waitForPixel(::Window window, int x, int y, std::uint32_t expected,
                           std::chrono::milliseconds timeout) const {
    const auto giveUp = Clock::now() + timeout;
    while (pixel(window, x, y) != expected) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool XServer::saveScreenshot(const Capture& capture, const std::string& path) {
    if (capture.pixels.empty()) return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(capture.pixels.size() * 3);
    for (std::uint32_t p : capture.pixels) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    if (path.ends_with(".png")) {
        return stbi_write_png(path.c_str(), capture.width, capture.height, 3, rgb.data(), capture.width * 3) != 0;
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << capture.width << " " << capture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

XServer::WindowInfo XServer::windowInfo(::Window window) const {
    WindowInfo info;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(client_, window, &attributes)) return info;
    ::Window child;
    XTranslateCoordinates(client_, window, DefaultRootWindow(client_), 0, 0, &info.x, &info.y, &child);
    info.width = attributes.width;
    info.height = attributes.height;
    info.overrideRedirect = attributes.override_redirect != 0;
    info.viewable = attributes.map_state == IsViewable;
    return info;
}

void XServer::screenSize(int& width, int& height) const {
    width = height = 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(client_, DefaultRootWindow(client_));
    if (config == nullptr) return;
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    Rotation rotation;
    const int current = XRRConfigCurrentConfiguration(config, &rotation);
    if (current >= 0 && current < count) {
        width = sizes[current].width;
        height = sizes[current].height;
    }
    XRRFreeScreenConfigInfo(config);
}

void XServer::movePointer(int x, int y) const {
    XTestFakeMotionEvent(client_, -1, x, y, CurrentTime);
    XSync(client_, False);
}

bool XServer::cursorIsInvisible() const {
    XFixesCursorImage* cursor = XFixesGetCursorImage(client_);
    if (cursor == nullptr) return false;
    bool invisible = true;
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
        if ((cursor->pixels[i] >> 24 & 0xFF) != 0) invisible = false;
    }
    XFree(cursor);
    return invisible;
}

}  // namespace brask::test
