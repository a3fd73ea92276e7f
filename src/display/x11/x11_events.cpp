// The event thread: it sleeps in poll() on the connection and a wake pipe, and with the display
// lock held handles every pending event: keys into the key queue, the close request, exposure,
// Alt+Enter, resizes and the screen's changes. When the connection has been quiet for a while it
// also does the full-screen scaling's idle work.
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "keyboard/key_post.h"
#include "keyboard/x11/key_translate_x11.h"
#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {
namespace {

using namespace std::chrono_literals;

std::thread eventThread;
std::atomic<bool> stopRequested{false};
// Set by the event thread as it ends; the stop waits on it with a bound (see stopEventThread).
std::mutex doneLock;
std::condition_variable doneSignal;
bool eventThreadDone = false;  // guarded by doneLock
bool eventThreadAbandoned = false;  // it could not finish: the connection is left to it

// The event thread polls the read end beside the connection; any byte means "look again".
int wakeRead = -1;
int wakeWrite = -1;

void postTranslated(XKeyEvent& event) {
    char bytes[8];
    KeySym keysym;
    const int count = XLookupString(&event, bytes, sizeof bytes, &keysym, nullptr);
    const brask::KeyCode code =
        translateX11Key(std::string_view(bytes, static_cast<std::size_t>(std::max(count, 0))),
                        XLookupKeysym(&event, 0));
    if (code != 0) postKey(code);
}

void onKeyPress(XKeyEvent& event) {
    const KeySym unshifted = XLookupKeysym(&event, 0);
    if ((unshifted == XK_Return || unshifted == XK_KP_Enter) && (event.state & Mod1Mask) != 0) {
        switchMode();
        return;
    }
    postTranslated(event);
}

// A held key repeats as a release and a press with the same time stamp (or one millisecond
// later); such a pair is one more key press. A real release posts nothing.
void onKeyRelease(const XKeyEvent& release) {
    if (XEventsQueued(connection.display, QueuedAfterReading) == 0) return;
    XEvent next;
    XPeekEvent(connection.display, &next);
    if (next.type != KeyPress || next.xkey.keycode != release.keycode) return;
    if (next.xkey.time != release.time && next.xkey.time != release.time + 1) return;
    XNextEvent(connection.display, &next);
    postTranslated(next.xkey);
}

// The player resized the window, or a window manager or a screen change resized the full-screen
// one: the picture is fitted to the new size, the bars redrawn black.
void onConfigure(const XConfigureEvent& event) {
    if (event.window != connection.window) return;
    if (event.width == connection.windowWidth && event.height == connection.windowHeight) return;
    adoptWindowSize(event.width, event.height);
    XClearWindow(connection.display, connection.window);
    detail::redrawAllRows();
}

// With no window manager nobody gives the window the focus: it takes it, so that keys reach it
// wherever the pointer is.
void onMap(const XMapEvent& event) {
    if (event.window != connection.window) return;
    if (!connection.managed && !connection.fullScreen) {
        XSetInputFocus(connection.display, connection.window, RevertToParent, CurrentTime);
    }
    detail::redrawAllRows();
}

void handleEvent(XEvent& event) {
    switch (event.type) {
        case KeyPress:
            onKeyPress(event.xkey);
            break;
        case KeyRelease:
            onKeyRelease(event.xkey);
            break;
        case ClientMessage:
            if (event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == connection.wmDeleteWindow) {
                postKey(windowCloseKeyCode);
            }
            break;
        case Expose:
            if (event.xexpose.window == connection.window && event.xexpose.count == 0)
                detail::redrawAllRows();
            break;
        case MapNotify:
            onMap(event.xmap);
            break;
        case FocusIn:
            if (event.xfocus.window == connection.window) detail::redrawAllRows();
            break;
        case ConfigureNotify:
            onConfigure(event.xconfigure);
            break;
        default:
            if (isScreenChange(event)) followScreenChange(event);
            break;
    }
}

void drainWakePipe() {
    unsigned char bytes[64];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

void runEventThread(int connectionFd) {
    std::array<pollfd, 2> watched{{{connectionFd, POLLIN, 0}, {wakeRead, POLLIN, 0}}};
    bool quiet = false;  // the last poll timed out: nothing arrived for the idle delay
    while (true) {
        int timeoutMs = -1;
        {
            std::scoped_lock hold(detail::displayLock());
            if (stopRequested) break;
            if (quiet && XPending(connection.display) == 0) doIdleWork();
            while (XPending(connection.display) > 0) {
                XEvent event;
                XNextEvent(connection.display, &event);
                handleEvent(event);
            }
            timeoutMs = idleWorkDelayMs();
        }
        const int ready = poll(watched.data(), watched.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(10ms);
        }
        quiet = ready == 0;
        if ((watched[1].revents & POLLIN) != 0) drainWakePipe();
    }
    std::scoped_lock hold(doneLock);
    eventThreadDone = true;
    doneSignal.notify_all();
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

void wakeEventThread() {
    if (wakeWrite < 0) return;
    const unsigned char byte = 0;
    ssize_t ignored = ::write(wakeWrite, &byte, 1);  // a full pipe already wakes the thread
    (void)ignored;
}

bool startEventThread(std::string& whyNot) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        whyNot = "no pipe for the event thread";
        return false;
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
    stopRequested = false;
    {
        std::scoped_lock hold(doneLock);
        eventThreadDone = false;
    }
    eventThread = std::thread(runEventThread, ConnectionNumber(connection.display));
    return true;
}

// Waits a while for the event thread to finish. One that cannot (blocked on the display lock that
// a thread ending the program still holds) is left behind rather than hanging the exit.
bool stopEventThread() {
    if (eventThreadAbandoned) return false;
    if (!eventThread.joinable()) return true;
    stopRequested = true;
    wakeEventThread();
    bool done;
    {
        std::unique_lock hold(doneLock);
        done = doneSignal.wait_for(hold, 2s, [] { return eventThreadDone; });
    }
    if (!done) {
        eventThread.detach();
        eventThreadAbandoned = true;
        return false;
    }
    eventThread.join();
    closeFd(wakeRead);
    closeFd(wakeWrite);
    return true;
}

}  // namespace brask::x11
