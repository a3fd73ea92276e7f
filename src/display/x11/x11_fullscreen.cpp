// Full screen without touching the display mode: a borderless window covering the monitor the
// game's window is on, the picture scaled into it (x11_scaling.cpp). The monitors as RandR lists
// them, and following their changes. Display lock held throughout.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {
namespace {

bool hasMonitorList() {
    int eventBase, errorBase, major = 0, minor = 0;
    return XRRQueryExtension(connection.display, &eventBase, &errorBase) != 0 &&
           XRRQueryVersion(connection.display, &major, &minor) != 0 &&
           (major > 1 || (major == 1 && minor >= 5));
}

// The server's monitors in its own order; the whole root window where it lists none.
std::vector<PixelRect> listMonitors() {
    std::vector<PixelRect> monitors;
    if (hasMonitorList()) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(connection.display, connection.root, True, &count);
        for (int i = 0; i < count; ++i) {
            if (info[i].width > 0 && info[i].height > 0)
                monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height});
        }
        if (info != nullptr) XRRFreeMonitors(info);
    }
    if (monitors.empty()) monitors.push_back(rootRect());
    return monitors;
}

// The game's window on the root, or an empty rectangle while it is not shown.
PixelRect windowOnRoot() {
    if (connection.window == 0) return {};
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection.display, connection.window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return {};
    int left = 0, top = 0;
    ::Window child;
    XTranslateCoordinates(connection.display, connection.window, connection.root, 0, 0, &left, &top,
                          &child);
    return {left, top, attributes.width, attributes.height};
}

::Window windowProperty(::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(connection.display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        value = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return value;
}

}  // namespace

// An EWMH window manager names a window of its own on the root, and that window names itself; a
// stale name left by a manager that has gone names a window that no longer exists.
bool windowManagerRunning() {
    const Atom check = XInternAtom(connection.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const ::Window named = windowProperty(connection.root, check);
    if (named == 0) return false;
    ErrorTrap trap(connection.display);
    const ::Window itself = windowProperty(named, check);
    return !trap.failed() && itself == named;
}

namespace {

// Under a window manager: a window over the monitor that asks to be full screen from the start.
void openManagedFullScreen(const PixelRect& monitor) {
    createWindow(monitor.x, monitor.y, monitor.width, monitor.height, WindowKind::managed);
    Atom fullScreenState = XInternAtom(connection.display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(connection.display, connection.window,
                    XInternAtom(connection.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreenState), 1);
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = monitor.x;
    sizeHints.y = monitor.y;
    sizeHints.width = monitor.width;
    sizeHints.height = monitor.height;
    XSetWMNormalHints(connection.display, connection.window, &sizeHints);
    XMapRaised(connection.display, connection.window);
    XSync(connection.display, False);
}

// On a bare server nobody places windows or gives the focus: cover the monitor ourselves and take
// the keyboard. One try only; a grab refused now means another client holds one, and waiting for
// it would only delay the title. The focus then serves, as far as that client allows.
void openUnmanagedFullScreen(const PixelRect& monitor) {
    createWindow(monitor.x, monitor.y, monitor.width, monitor.height, WindowKind::overrideRedirect);
    XMapRaised(connection.display, connection.window);
    XSync(connection.display, False);
    connection.keyboardGrabbed = XGrabKeyboard(connection.display, connection.window, False,
                                               GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (!connection.keyboardGrabbed)
        XSetInputFocus(connection.display, connection.window, RevertToParent, CurrentTime);
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

PixelRect existingMonitor(const PixelRect& near) {
    const std::vector<PixelRect> monitors = listMonitors();
    return monitors[chooseMonitor(monitors, near)];
}

bool enterFullScreen(const PixelRect& windowOnRoot) {
    connection.monitor = existingMonitor(windowOnRoot);
    if (windowManagerRunning()) {
        openManagedFullScreen(connection.monitor);
    } else {
        openUnmanagedFullScreen(connection.monitor);
    }
    connection.fullScreen = true;
    if (scaleToWindow(connection.monitor.width, connection.monitor.height)) return true;
    leaveFullScreen();
    destroyWindow();
    return false;
}

void leaveFullScreen() {
    if (!connection.fullScreen) return;
    if (connection.keyboardGrabbed) XUngrabKeyboard(connection.display, CurrentTime);
    connection.keyboardGrabbed = false;
    stopScaling();
    XSync(connection.display, False);
    connection.fullScreen = false;
}

void switchMode() {
    const bool wasFullScreen = connection.fullScreen;
    // The monitor it covered may have gone meanwhile: the one that now holds most of it.
    const PixelRect where = wasFullScreen ? existingMonitor(connection.monitor) : windowOnRoot();
    leaveFullScreen();
    destroyWindow();
    if (wasFullScreen) {
        openWindowed(where);  // centred on the monitor it covered, at the size it had
    } else if (!enterFullScreen(where)) {
        openWindowed(existingMonitor(where));
    }
    detail::redrawAllRows();
}

void watchScreenChanges() {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    connection.randrEventBase = -1;
    if (!XRRQueryExtension(connection.display, &eventBase, &errorBase) ||
        !XRRQueryVersion(connection.display, &major, &minor))
        return;
    connection.randrEventBase = eventBase;
    int mask = RRScreenChangeNotifyMask;
    if (major > 1 || (major == 1 && minor >= 2))
        mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
    XRRSelectInput(connection.display, connection.root, mask);
}

bool isScreenChange(const XEvent& event) {
    const int base = connection.randrEventBase;
    return base >= 0 && (event.type == base + RRScreenChangeNotify || event.type == base + RRNotify);
}

void followScreenChange(XEvent& event) {
    XRRUpdateConfiguration(&event);
    if (connection.window == 0) return;
    const std::vector<PixelRect> monitors = listMonitors();
    if (connection.fullScreen) {
        // The covered monitor, resized, or the one that holds most of where it was.
        const PixelRect target = monitors[chooseMonitor(monitors, connection.monitor)];
        const PixelRect& old = connection.monitor;
        if (target.x == old.x && target.y == old.y && target.width == old.width &&
            target.height == old.height)
            return;
        connection.monitor = target;
        // The window's ConfigureNotify re-fits the picture to the new size.
        XMoveResizeWindow(connection.display, connection.window, target.x, target.y,
                          static_cast<unsigned>(target.width), static_cast<unsigned>(target.height));
        return;
    }
    const PixelRect shown = windowOnRoot();
    if (shown.width == 0) return;
    if (std::any_of(monitors.begin(), monitors.end(),
                    [&](const PixelRect& m) { return overlaps(m, shown); }))
        return;
    const PixelRect& first = monitors.front();  // off every monitor: back to the first
    XMoveWindow(connection.display, connection.window,
                first.x + std::max(0, (first.width - shown.width) / 2),
                first.y + std::max(0, (first.height - shown.height) / 2));
}

}  // namespace brask::x11
