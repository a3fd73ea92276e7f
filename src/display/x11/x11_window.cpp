// The connection to the X server, the window's visual, the centred window, and the screen's open
// and close. Full screen is x11_fullscreen.cpp; the copy of rows x11_present.cpp; the event thread
// x11_events.cpp.
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {

State x;

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    trapped_ = display_;
    errorCode_ = 0;
    previous_ = XSetErrorHandler(onError);
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    trapped_ = nullptr;
}

bool ErrorTrap::failed() {
    XSync(display_, False);
    return errorCode_ != 0;
}

int ErrorTrap::onError(Display* display, XErrorEvent* error) {
    if (display == trapped_) {
        errorCode_ = error->error_code;
        return 0;
    }
    return previous_ != nullptr ? previous_(display, error) : 0;
}

namespace {

PixelLayout layoutOf(const Visual* visual, int bitsPerPixel) {
    return {visual->red_mask, visual->green_mask, visual->blue_mask, bitsPerPixel};
}

int bitsPerPixelOfDepth(int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(x.display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}

// A true-colour visual whose pixels this code can write: the default one if it qualifies.
bool chooseVisual() {
    Visual* defaultVisual = DefaultVisual(x.display, x.screen);
    const int defaultDepth = DefaultDepth(x.display, x.screen);
    if (defaultVisual->c_class == TrueColor &&
        isSupportedLayout(layoutOf(defaultVisual, bitsPerPixelOfDepth(defaultDepth)))) {
        x.visual = defaultVisual;
        x.depth = defaultDepth;
        x.colormap = DefaultColormap(x.display, x.screen);
        x.ownColormap = false;
        return true;
    }
    for (int depth : {24, 32, 16}) {
        XVisualInfo info;
        if (XMatchVisualInfo(x.display, x.screen, depth, TrueColor, &info) &&
            isSupportedLayout(layoutOf(info.visual, bitsPerPixelOfDepth(depth)))) {
            x.visual = info.visual;
            x.depth = depth;
            x.colormap = XCreateColormap(x.display, x.root, x.visual, AllocNone);
            x.ownColormap = true;
            return true;
        }
    }
    return false;
}

bool createPictureStaging() {
    if (!createStagingImage(x.staging, x.width, x.height)) return false;
    x.converter = std::make_unique<PixelConverter>(layoutOf(x.visual, x.staging.image->bits_per_pixel));
    return true;
}

Cursor makeInvisibleCursor() {
    static const char noBits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(x.display, x.root, noBits, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(x.display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(x.display, blank);
    return cursor;
}

void closeConnection() {
    destroyWindow();
    destroyStagingImage(x.staging);
    x.converter.reset();
    if (x.invisibleCursor != 0) XFreeCursor(x.display, x.invisibleCursor);
    if (x.ownColormap) XFreeColormap(x.display, x.colormap);
    XCloseDisplay(x.display);
    x = State{};
}

void closeAtExit() { detail::platformClose(); }

// A lost connection cannot be cleaned up; ending here keeps exit handlers from calling into a
// dead connection (and from waiting for an event thread that is itself ending the program).
XIOErrorHandler previousIoErrorHandler = nullptr;
int onConnectionLost(Display* display) {
    if (display == x.display) {
        std::fprintf(stderr, "brask: lost the connection to display %s\n", x.displayName.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    return previousIoErrorHandler != nullptr ? previousIoErrorHandler(display) : 0;
}

bool connect(int width, int height, const std::string& title, std::string& whyNot) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        whyNot = "DISPLAY is not set";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        whyNot = std::string("display ") + name + " refused the connection";
        return false;
    }
    x = State{};
    x.display = display;
    x.displayName = DisplayString(display);
    x.screen = DefaultScreen(display);
    x.root = RootWindow(display, x.screen);
    x.width = width;
    x.height = height;
    x.title = title;
    if (!chooseVisual()) {
        whyNot = "display " + x.displayName + " has no true-colour visual";
        XCloseDisplay(display);
        x = State{};
        return false;
    }
    if (!createPictureStaging()) {
        whyNot = "no memory for the window's image";
        closeConnection();
        return false;
    }
    x.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    x.invisibleCursor = makeInvisibleCursor();
    return true;
}

}  // namespace

constexpr long windowEvents =
    KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

::Window createWindow(int left, int top, int width, int height, WindowKind kind) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;  // black in every true-colour visual: the bars in full screen
    attributes.border_pixel = 0;
    attributes.colormap = x.colormap;
    attributes.override_redirect = kind == WindowKind::overrideRedirect ? True : False;
    attributes.event_mask = windowEvents;
    ::Window window = XCreateWindow(
        x.display, x.root, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        x.depth, InputOutput, x.visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(x.display, window, x.title.c_str());
    std::string name = x.title;
    std::string className = "Brask";
    XClassHint classHint{name.data(), className.data()};
    XSetClassHint(x.display, window, &classHint);
    XSetWMProtocols(x.display, window, &x.wmDeleteWindow, 1);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(x.display, window, &wmHints);
    if (x.pointerHidden) XDefineCursor(x.display, window, x.invisibleCursor);
    XGCValues gcValues{};
    gcValues.graphics_exposures = False;
    x.gc = XCreateGC(x.display, window, GCGraphicsExposures, &gcValues);
    x.window = window;
    return window;
}

void destroyWindow() {
    if (x.window == 0) return;
    XFreeGC(x.display, x.gc);
    x.gc = nullptr;
    XDestroyWindow(x.display, x.window);
    x.window = 0;
    XSync(x.display, False);
}

PixelRect rootRect() {
    ::Window rootReturn;
    int left, top;
    unsigned width = 0, height = 0, border, depth;
    XGetGeometry(x.display, x.root, &rootReturn, &left, &top, &width, &height, &border, &depth);
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

void openWindowed(const PixelRect& area) {
    const int left = std::max(0, area.x + (area.width - x.width) / 2);
    const int top = std::max(0, area.y + (area.height - x.height) / 2);
    createWindow(left, top, x.width, x.height, WindowKind::managed);
    // A fixed size at the centre; window managers may still move it.
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    sizeHints.x = left;
    sizeHints.y = top;
    sizeHints.width = sizeHints.min_width = sizeHints.max_width = x.width;
    sizeHints.height = sizeHints.min_height = sizeHints.max_height = x.height;
    XSetWMNormalHints(x.display, x.window, &sizeHints);
    XMapWindow(x.display, x.window);
    XSync(x.display, False);
    x.fullScreen = false;
}

}  // namespace brask::x11

namespace brask::detail {

using x11::x;

bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title,
                  std::string& whyNot) {
    // Two threads share the connection; Xlib must know before its first call.
    static const Status threadsReady = XInitThreads();
    (void)threadsReady;
    if (!x11::connect(width, height, title, whyNot)) return false;
    static bool handlersSet = false;
    if (!handlersSet) {
        handlersSet = true;
        x11::previousIoErrorHandler = XSetIOErrorHandler(x11::onConnectionLost);
        std::atexit(x11::closeAtExit);
    }
    if (!wantFullScreen || !x11::enterFullScreen(PixelRect{})) x11::openWindowed(x11::rootRect());
    if (!x11::startEventThread(whyNot)) {
        x11::leaveFullScreen();
        x11::closeConnection();
        return false;
    }
    return true;
}

void platformHidePointer() {
    if (x.display == nullptr) return;
    x.pointerHidden = true;
    if (x.window != 0) XDefineCursor(x.display, x.window, x.invisibleCursor);
    XSync(x.display, False);
    x11::wakeIfEventsQueued();
}

void platformClose() {
    {
        std::scoped_lock hold(displayLock());
        if (x.display == nullptr) return;
        // The keyboard first: whatever happens below, the user gets it back.
        x11::leaveFullScreen();
    }
    const bool stopped = x11::stopEventThread();
    std::scoped_lock hold(displayLock());
    if (stopped) x11::closeConnection();
}

}  // namespace brask::detail
