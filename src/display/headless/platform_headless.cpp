// The headless platform: platformOpen always succeeds (unless a test asks otherwise), presenting copies
// rows into an in-memory visible frame, and there is no event thread.
#include <algorithm>
#include <cstring>
#include <thread>

#include "display/headless/headless.h"
#include "display/platform.h"

namespace brask {
namespace {

// The one record behind both halves of the file: the platform calls write it and the headless
// queries read it back. Opening renews the frame, title, pointer and full-screen fields but leaves
// every counter running; opens and closes keep counting for the whole program.
struct Window {
    Image frame;
    bool open = false;
    bool pointerHidden = false;
    bool fullScreenAsked = false;
    bool copyOnPresent = true;
    std::string title;
    int presents = 0;
    int rows = 0;
    int lastFirst = -1;
    int lastLast = -1;
    int opens = 0;
    int closes = 0;
    bool closedWithLockFree = false;
    bool openedWithLockHeld = false;
    bool failNext = false;
    std::string failReason;
    std::function<void()> closeHook;
};

// Built on first use, so a test may set a hook or a failure before anything has been opened.
Window& window() {
    static Window instance;
    return instance;
}

// Whether some thread holds the display lock: asked from a thread of its own, since the lock is
// recursive and would always be granted to a thread that already holds it.
bool displayLockHeld() {
    bool held = false;
    std::thread probe([&held] {
        std::recursive_mutex& lock = detail::displayLock();
        held = !lock.try_lock();
        // A granted lock must be given back before the probe thread ends, or no other thread could
        // take it again.
        if (!held) {
            lock.unlock();
        }
    });
    // The join comes before held is read, since the probe writes it through a reference to this
    // local.
    probe.join();
    return held;
}

}  // namespace

namespace detail {

bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title, std::string& whyNot) {
    Window& w = window();
    // Sampled ahead of the failure branch, so a refused open records it too.
    w.openedWithLockHeld = displayLockHeld();
    if (w.failNext) {
        w.failNext = false;
        whyNot = w.failReason;
        return false;
    }
    w.frame.width = width;
    w.frame.height = height;
    // Rows are packed here without rounding to 16 bytes: a width of 10 gives 40, not 48, which
    // matches the width * height values assigned next.
    w.frame.pitch = width * 4;
    w.frame.pixels.assign(static_cast<std::size_t>(width) * height, defaultBackground);
    w.open = true;
    w.pointerHidden = false;
    w.fullScreenAsked = wantFullScreen;
    w.title = title;
    ++w.opens;
    return true;
}

void platformPresent(int firstRow, int lastRow) {
    Window& w = window();
    // Counting precedes the early return, so the counters move even with copying off or no page.
    // Both rows are inclusive: 0 to 479 adds 480.
    ++w.presents;
    w.rows += lastRow - firstRow + 1;
    w.lastFirst = firstRow;
    w.lastLast = lastRow;
    const Image* page = screenPage();
    if (!w.copyOnPresent || page == nullptr) {
        return;
    }
    const int width = std::min(page->width, w.frame.width);
    // Copied row by row because the two pitches may differ. Rows below the frame are counted but
    // not copied; firstRow must not be negative.
    for (int row = firstRow; row <= lastRow && row < w.frame.height; ++row) {
        std::memcpy(w.frame.row(row), page->row(row), static_cast<std::size_t>(width) * sizeof(Colour));
    }
}

void platformHidePointer() { window().pointerHidden = true; }

void platformClose() {
    Window& w = window();
    w.closedWithLockFree = !displayLockHeld();
    w.open = false;
    ++w.closes;
    // The hook runs last, so it already sees the window closed and this close counted.
    if (w.closeHook) {
        w.closeHook();
    }
}

}  // namespace detail

namespace headless {

const Image& visibleFrame() { return window().frame; }
Colour visiblePixel(int x, int y) { return window().frame.at(x, y); }
int presentCount() { return window().presents; }
int presentedRows() { return window().rows; }
int lastPresentFirst() { return window().lastFirst; }
int lastPresentLast() { return window().lastLast; }

// Leaves the open and close counts, the frame and the window state alone.
void resetCounters() {
    Window& w = window();
    w.presents = 0;
    w.rows = 0;
    w.lastFirst = -1;
    w.lastLast = -1;
}

bool windowOpen() { return window().open; }
bool pointerHidden() { return window().pointerHidden; }
bool fullScreenAsked() { return window().fullScreenAsked; }
const std::string& windowTitle() { return window().title; }
int openCount() { return window().opens; }
int closeCount() { return window().closes; }
bool closedWithLockFree() { return window().closedWithLockFree; }
bool openedWithLockHeld() { return window().openedWithLockHeld; }

void failNextOpen(std::string reason) {
    window().failNext = true;
    window().failReason = std::move(reason);
}

void onClose(std::function<void()> hook) { window().closeHook = std::move(hook); }
void setCopyOnPresent(bool copy) { window().copyOnPresent = copy; }

}  // namespace headless
}  // namespace brask
