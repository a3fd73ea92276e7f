// Full screen without touching the display mode: a borderless window covering the monitor the
// game's window is on, the picture scaled into it between black bars (picture_fit.h). The server
// scales where it has the Render extension; otherwise the client does. Display lock held
// throughout.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <new>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {
namespace {

bool hasMonitorList() {
    int eventBase, errorBase, major = 0, minor = 0;
    return XRRQueryExtension(x.display, &eventBase, &errorBase) != 0 &&
           XRRQueryVersion(x.display, &major, &minor) != 0 && (major > 1 || (major == 1 && minor >= 5));
}

// The server's monitors in its own order; the whole root window where it lists none.
std::vector<PixelRect> listMonitors() {
    std::vector<PixelRect> monitors;
    if (hasMonitorList()) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(x.display, x.root, True, &count);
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
    if (x.window == 0) return {};
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return {};
    int left = 0, top = 0;
    ::Window child;
    XTranslateCoordinates(x.display, x.window, x.root, 0, 0, &left, &top, &child);
    return {left, top, attributes.width, attributes.height};
}

::Window windowProperty(::Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(x.display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        value = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return value;
}

// An EWMH window manager names a window of its own on the root, and that window names itself; a
// stale name left by a manager that has gone names a window that no longer exists.
bool windowManagerRunning() {
    const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const ::Window named = windowProperty(x.root, check);
    if (named == 0) return false;
    ErrorTrap trap(x.display);
    const ::Window itself = windowProperty(named, check);
    return !trap.failed() && itself == named;
}

// Under a window manager: a window over the monitor that asks to be full screen from the start.
void openManagedFullScreen(const PixelRect& monitor) {
    createWindow(monitor.x, monitor.y, monitor.width, monitor.height, WindowKind::managed);
    Atom fullScreenState = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&fullScreenState), 1);
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize;
    sizeHints.x = monitor.x;
    sizeHints.y = monitor.y;
    sizeHints.width = monitor.width;
    sizeHints.height = monitor.height;
    XSetWMNormalHints(x.display, x.window, &sizeHints);
    XMapRaised(x.display, x.window);
    XSync(x.display, False);
}

// On a bare server nobody places windows or gives the focus: cover the monitor ourselves and take
// the keyboard. One try only; a grab refused now means another client holds one, and waiting for
// it would only delay the title. The focus then serves, as far as that client allows.
void openUnmanagedFullScreen(const PixelRect& monitor) {
    createWindow(monitor.x, monitor.y, monitor.width, monitor.height, WindowKind::overrideRedirect);
    XMapRaised(x.display, x.window);
    XSync(x.display, False);
    x.keyboardGrabbed = XGrabKeyboard(x.display, x.window, False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
    if (!x.keyboardGrabbed) XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
}

XFixed toFixed(double value) { return XDoubleToFixed(value); }

// The server scales: the picture lives in a pixmap whose picture carries the scale as its
// transform, nearest-pixel for whole factors, bilinear with the edge repeated for a smooth fit.
bool setUpServerScaling() {
    int eventBase, errorBase;
    if (!XRenderQueryExtension(x.display, &eventBase, &errorBase)) return false;
    XRenderPictFormat* format = XRenderFindVisualFormat(x.display, x.visual);
    if (format == nullptr) return false;
    ErrorTrap trap(x.display);
    x.sourcePixmap = XCreatePixmap(x.display, x.window, static_cast<unsigned>(x.width),
                                   static_cast<unsigned>(x.height), static_cast<unsigned>(x.depth));
    XRenderPictureAttributes attributes{};
    attributes.repeat = x.fit.smooth ? RepeatPad : RepeatNone;
    x.sourcePicture = XRenderCreatePicture(x.display, x.sourcePixmap, format, CPRepeat, &attributes);
    x.windowPicture = XRenderCreatePicture(x.display, x.window, format, 0, nullptr);
    XTransform transform{{{toFixed(double(x.width) / x.fit.picture.width), 0, 0},
                          {0, toFixed(double(x.height) / x.fit.picture.height), 0},
                          {0, 0, toFixed(1.0)}}};
    XRenderSetPictureTransform(x.display, x.sourcePicture, &transform);
    XRenderSetPictureFilter(x.display, x.sourcePicture, x.fit.smooth ? FilterBilinear : FilterNearest,
                            nullptr, 0);
    return !trap.failed();
}

bool setUpClientScaling() {
    if (!createStagingImage(x.scaled, x.fit.picture.width, x.fit.picture.height)) return false;
    if (x.converter->copies()) return true;
    try {
        x.scaledPixels.assign(std::size_t(x.fit.picture.width) * x.fit.picture.height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void tearDownServerScaling() {
    if (x.windowPicture != 0) XRenderFreePicture(x.display, x.windowPicture);
    if (x.sourcePicture != 0) XRenderFreePicture(x.display, x.sourcePicture);
    if (x.sourcePixmap != 0) XFreePixmap(x.display, x.sourcePixmap);
    x.windowPicture = x.sourcePicture = 0;
    x.sourcePixmap = 0;
}

void tearDownClientScaling() {
    destroyStagingImage(x.scaled);
    x.scaledPixels = {};
}

void tearDownScaling() {
    tearDownServerScaling();
    tearDownClientScaling();
}

enum class ScalingWish { cheaper, server, client };

ScalingWish scalingWish() {
    const char* value = std::getenv("BRASK_X11_SCALING");
    const std::string_view wish = value != nullptr ? value : "";
    if (wish == "server") return ScalingWish::server;
    if (wish == "client") return ScalingWish::client;
    return ScalingWish::cheaper;
}

bool setUpScaling() {
    x.fit = fitPicture(x.width, x.height, x.windowWidth, x.windowHeight);
    if (x.fit.picture.width <= 0 || x.fit.picture.height <= 0) return false;
    const ScalingWish wish = scalingWish();
    const bool byServer = wish != ScalingWish::client && setUpServerScaling();
    if (!byServer) tearDownServerScaling();
    const bool tryBoth = byServer && !x.fit.smooth && wish == ScalingWish::cheaper;
    if (byServer && !tryBoth) {
        x.scaler = State::Scaler::server;
        return true;
    }
    if (!setUpClientScaling()) {
        tearDownClientScaling();
        x.scaler = State::Scaler::server;
        return byServer;
    }
    x.scaler = tryBoth ? State::Scaler::trying : State::Scaler::client;
    x.clientWarm = false;
    x.trials = 0;
    x.fastestMs[0] = x.fastestMs[1] = std::numeric_limits<double>::infinity();
    return true;
}

void presentScaledByServer(int firstRow, int lastRow) {
    stageRows(firstRow, lastRow);
    putStagingRows(x.staging, x.sourcePixmap, firstRow, lastRow, 0, 0, x.width);
    const RowSpan rows = scaledRows(x.fit, x.height, firstRow, lastRow);
    if (rows.first > rows.last) return;
    XRenderComposite(x.display, PictOpSrc, x.sourcePicture, None, x.windowPicture, 0, rows.first, 0,
                     0, x.fit.picture.x, x.fit.picture.y + rows.first,
                     static_cast<unsigned>(x.fit.picture.width),
                     static_cast<unsigned>(rows.last - rows.first + 1));
}

// One request for all the rows: a frame reaches the window whole, never in parts.
void presentScaledByClient(int firstRow, int lastRow) {
    const Image* page = detail::screenPage();
    XImage* image = x.scaled.image;
    if (page == nullptr || image == nullptr) return;
    const RowSpan rows = scaledRows(x.fit, x.height, firstRow, lastRow);
    if (rows.first > rows.last) return;
    if (x.converter->copies()) {
        scalePictureRows(page->pixels.data(), page->pitch, x.width, x.height, x.fit,
                         reinterpret_cast<std::uint32_t*>(image->data), image->bytes_per_line,
                         firstRow, lastRow);
    } else {
        const int width = x.fit.picture.width;
        scalePictureRows(page->pixels.data(), page->pitch, x.width, x.height, x.fit,
                         x.scaledPixels.data(), width * 4, firstRow, lastRow);
        for (int row = rows.first; row <= rows.last; ++row) {
            x.converter->convertRow(&x.scaledPixels[std::size_t(row) * width],
                                    reinterpret_cast<std::uint8_t*>(image->data) +
                                        std::size_t(row) * image->bytes_per_line,
                                    width);
        }
    }
    putStagingRows(x.scaled, x.window, rows.first, rows.last, x.fit.picture.x, x.fit.picture.y,
                   x.fit.picture.width);
}

// Whole frames go each way in turn, timed until the server has them; the fastest of three each
// way decides. Other frames go through the client, which scales from the page itself: the
// server's copy of the picture is only brought up to date by whole frames, and once it is chosen
// it composites only the rows it has just been sent. Until the client's image has been warmed
// (warmClientScaling) every frame goes to the server, whose copy therefore stays up to date.
void presentWhileTrying(int firstRow, int lastRow) {
    constexpr int framesEachWay = 3;
    if (!x.clientWarm) {
        presentScaledByServer(firstRow, lastRow);
        return;
    }
    if (firstRow > 0 || lastRow < x.height - 1) {
        presentScaledByClient(firstRow, lastRow);
        return;
    }
    const int way = x.trials % 2;  // 0: the server, 1: the client
    const auto start = std::chrono::steady_clock::now();
    if (way == 0) {
        presentScaledByServer(firstRow, lastRow);
    } else {
        presentScaledByClient(firstRow, lastRow);
    }
    XSync(x.display, False);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    x.fastestMs[way] = std::min(x.fastestMs[way], ms);
    if (++x.trials < 2 * framesEachWay) return;
    if (x.fastestMs[0] <= x.fastestMs[1]) {
        tearDownClientScaling();
        x.scaler = State::Scaler::server;
    } else {
        tearDownServerScaling();
        x.scaler = State::Scaler::client;
    }
}

// The first frame through a fresh shared image costs 30 ms and more at 1920 x 1080 (100 ms and
// more at 4K): both processes touch each of its pages for the first time. Sent as an ordinary
// frame it would hold up the title or an early step, so the event thread sends the page that is
// on the screen once through it while nothing happens (the castle loading behind the title).
// Holding the display lock, it knows no frame is half drawn.
void warmClientScaling() {
    const Image* page = detail::screenPage();
    if (page == nullptr || page->width < x.width || page->height < x.height) return;
    presentScaledByClient(0, x.height - 1);
    XSync(x.display, False);
    x.clientWarm = true;
}

bool clientWaitsForWarming() {
    return x.fullScreen && x.scaler == State::Scaler::trying && !x.clientWarm;
}

}  // namespace

bool enterFullScreen(const PixelRect& windowOnRoot) {
    const std::vector<PixelRect> monitors = listMonitors();
    x.monitor = monitors[chooseMonitor(monitors, windowOnRoot)];
    x.windowWidth = x.monitor.width;
    x.windowHeight = x.monitor.height;
    if (windowManagerRunning()) {
        openManagedFullScreen(x.monitor);
    } else {
        openUnmanagedFullScreen(x.monitor);
    }
    x.fullScreen = true;
    if (setUpScaling()) return true;
    leaveFullScreen();
    destroyWindow();
    return false;
}

void leaveFullScreen() {
    if (!x.fullScreen) return;
    if (x.keyboardGrabbed) XUngrabKeyboard(x.display, CurrentTime);
    x.keyboardGrabbed = false;
    tearDownScaling();
    XSync(x.display, False);
    x.fullScreen = false;
}

void switchMode() {
    const bool wasFullScreen = x.fullScreen;
    const PixelRect where = wasFullScreen ? x.monitor : windowOnRoot();
    leaveFullScreen();
    destroyWindow();
    if (wasFullScreen) {
        openWindowed(where);  // centred on the monitor it covered
    } else if (!enterFullScreen(where)) {
        openWindowed(rootRect());
    }
    detail::redrawAllRows();
}

void adoptFullScreenSize(int width, int height) {
    if (!x.fullScreen || (width == x.windowWidth && height == x.windowHeight)) return;
    tearDownScaling();
    x.windowWidth = width;
    x.windowHeight = height;
    if (!setUpScaling()) {
        switchMode();
        return;
    }
    XClearWindow(x.display, x.window);  // the bars move
    detail::redrawAllRows();
}

void presentFullScreen(int firstRow, int lastRow) {
    switch (x.scaler) {
    case State::Scaler::server:
        presentScaledByServer(firstRow, lastRow);
        return;
    case State::Scaler::client:
        presentScaledByClient(firstRow, lastRow);
        return;
    case State::Scaler::trying:
        presentWhileTrying(firstRow, lastRow);
        return;
    }
}

int idleWorkDelayMs() {
    constexpr int quietMs = 100;
    return clientWaitsForWarming() ? quietMs : -1;
}

void doIdleWork() {
    if (clientWaitsForWarming()) warmClientScaling();
}

}  // namespace brask::x11
