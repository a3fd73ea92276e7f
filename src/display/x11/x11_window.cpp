// The connection to the X server, the window's visual, the centred window, and the screen's open
// and close. Full screen is x11_fullscreen.cpp; the copy of rows x11_present.cpp; the event thread
// x11_events.cpp.
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/platform.h"
#include "display/x11/x11_state.h"

namespace brask::x11 {

State connection;

// Xlib's error handler is one for the whole process, and other connections in it (a test's own)
// may meet errors on other threads at any moment; so the handler is set once, never swapped, and
// what it reads is atomic.
ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    static const XErrorHandler installed = [] {
        previous_ = XSetErrorHandler(onError);
        return onError;
    }();
    (void)installed;
    XSync(display_, False);
    errorCode_ = 0;
    trapped_ = display_;
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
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
    XErrorHandler previous = previous_;
    return previous != nullptr ? previous(display, error) : 0;
}

namespace {

PixelLayout layoutOf(const Visual* visual, int bitsPerPixel) {
    return {visual->red_mask, visual->green_mask, visual->blue_mask, bitsPerPixel};
}

int bitsPerPixelOfDepth(int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(connection.display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}

// A true-colour visual whose pixels this code can write: the default one if it qualifies.
bool chooseVisual() {
    Visual* defaultVisual = DefaultVisual(connection.display, connection.screen);
    const int defaultDepth = DefaultDepth(connection.display, connection.screen);
    if (defaultVisual->c_class == TrueColor &&
        isSupportedLayout(layoutOf(defaultVisual, bitsPerPixelOfDepth(defaultDepth)))) {
        connection.visual = defaultVisual;
        connection.depth = defaultDepth;
        connection.colormap = DefaultColormap(connection.display, connection.screen);
        connection.ownColormap = false;
        return true;
    }
    for (int depth : {24, 32, 16}) {
        XVisualInfo info;
        if (XMatchVisualInfo(connection.display, connection.screen, depth, TrueColor, &info) &&
            isSupportedLayout(layoutOf(info.visual, bitsPerPixelOfDepth(depth)))) {
            connection.visual = info.visual;
            connection.depth = depth;
            connection.colormap =
                XCreateColormap(connection.display, connection.root, connection.visual, AllocNone);
            connection.ownColormap = true;
            return true;
        }
    }
    return false;
}

bool createPictureStaging() {
    if (!createStagingImage(connection.staging, connection.width, connection.height)) return false;
    connection.converter = std::make_unique<PixelConverter>(
        layoutOf(connection.visual, connection.staging.image->bits_per_pixel));
    return true;
}

Cursor makeInvisibleCursor() {
    static const char noBits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(connection.display, connection.root, noBits, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(connection.display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(connection.display, blank);
    return cursor;
}

void closeConnection() {
    destroyWindow();
    destroyStagingImage(connection.staging);
    connection.converter.reset();
    if (connection.invisibleCursor != 0) XFreeCursor(connection.display, connection.invisibleCursor);
    if (connection.ownColormap) XFreeColormap(connection.display, connection.colormap);
    XCloseDisplay(connection.display);
    connection = State{};
}

void closeAtExit() { detail::platformClose(); }

// A lost connection cannot be cleaned up; ending here keeps exit handlers from calling into a
// dead connection (and from waiting for an event thread that is itself ending the program).
XIOErrorHandler previousIoErrorHandler = nullptr;
int onConnectionLost(Display* display) {
    if (display == connection.display) {
        std::fprintf(stderr, "brask: lost the connection to display %s\n",
                     connection.displayName.c_str());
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
    connection = State{};
    connection.display = display;
    connection.displayName = DisplayString(display);
    connection.screen = DefaultScreen(display);
    connection.root = RootWindow(display, connection.screen);
    connection.width = width;
    connection.height = height;
    connection.windowedWidth = width;
    connection.windowedHeight = height;
    connection.title = title;
    if (!chooseVisual()) {
        whyNot = "display " + connection.displayName + " has no true-colour visual";
        XCloseDisplay(display);
        connection = State{};
        return false;
    }
    if (!createPictureStaging()) {
        whyNot = "no memory for the window's image";
        closeConnection();
        return false;
    }
    connection.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    connection.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    connection.invisibleCursor = makeInvisibleCursor();
    return true;
}

}  // namespace

constexpr long windowEvents =
    KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

::Window createWindow(int left, int top, int width, int height, WindowKind kind) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;  // black in every true-colour visual: the bars in full screen
    attributes.border_pixel = 0;
    attributes.colormap = connection.colormap;
    attributes.override_redirect = kind == WindowKind::overrideRedirect ? True : False;
    attributes.event_mask = windowEvents;
    ::Window window = XCreateWindow(
        connection.display, connection.root, left, top, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, connection.depth, InputOutput, connection.visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(connection.display, window, connection.title.c_str());
    std::string name = connection.title;
    std::string className = "Brask";
    XClassHint classHint{name.data(), className.data()};
    XSetClassHint(connection.display, window, &classHint);
    XSetWMProtocols(connection.display, window, &connection.wmDeleteWindow, 1);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(connection.display, window, &wmHints);
    if (connection.pointerHidden) XDefineCursor(connection.display, window, connection.invisibleCursor);
    XGCValues gcValues{};
    gcValues.graphics_exposures = False;
    connection.gc = XCreateGC(connection.display, window, GCGraphicsExposures, &gcValues);
    connection.window = window;
    return window;
}

void destroyWindow() {
    if (connection.window == 0) return;
    stopScaling();  // its pictures go with the window
    XFreeGC(connection.display, connection.gc);
    connection.gc = nullptr;
    XDestroyWindow(connection.display, connection.window);
    connection.window = 0;
    XSync(connection.display, False);
}

PixelRect rootRect() {
    ::Window rootReturn;
    int left, top;
    unsigned width = 0, height = 0, border, depth;
    XGetGeometry(connection.display, connection.root, &rootReturn, &left, &top, &width, &height, &border,
                 &depth);
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

void openWindowed(const PixelRect& area) {
    const int width = connection.windowedWidth;
    const int height = connection.windowedHeight;
    const int left = std::max(0, area.x + (area.width - width) / 2);
    const int top = std::max(0, area.y + (area.height - height) / 2);
    connection.managed = windowManagerRunning();
    createWindow(left, top, width, height, WindowKind::managed);
    // At the centre; window managers may still move it, and the player may resize it.
    constexpr int smallestPart = 4;  // down to a quarter of the picture each way
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | PPosition | PSize | PMinSize;
    sizeHints.x = left;
    sizeHints.y = top;
    sizeHints.width = width;
    sizeHints.height = height;
    sizeHints.min_width = connection.width / smallestPart;
    sizeHints.min_height = connection.height / smallestPart;
    XSetWMNormalHints(connection.display, connection.window, &sizeHints);
    XMapWindow(connection.display, connection.window);
    XSync(connection.display, False);
    connection.fullScreen = false;
    adoptWindowSize(width, height);
}

void adoptWindowSize(int width, int height) {
    if (!connection.fullScreen) {
        connection.windowedWidth = width;
        connection.windowedHeight = height;
    }
    if (!connection.fullScreen && width == connection.width && height == connection.height) {
        stopScaling();  // the picture's own size: copied as it is
        connection.windowWidth = width;
        connection.windowHeight = height;
        return;
    }
    if (scaleToWindow(width, height)) return;
    // Nothing can scale to that size: full screen gives way to the window, which shows the
    // picture at its own size in its corner.
    if (connection.fullScreen) switchMode();
}

namespace {

// With no window manager only one game can have the keyboard: the first to claim this selection
// (one per display and screen) plays, any other ends. The server is grabbed so that looking for an
// owner and becoming it are one step among clients: without it, two games started together could
// both see no owner and both set themselves, the second taking it from the first unseen. The
// owner is a window of its own, unmapped, that lives as long as the connection: the server gives
// the selection up when the game ends in any way, crash included, so nothing is left to clean.
bool claimTheGame() {
    const std::string name = "BRASK_GAME_S" + std::to_string(connection.screen);
    const Atom selection = XInternAtom(connection.display, name.c_str(), False);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window owner = XCreateWindow(connection.display, connection.root, -1, -1, 1, 1, 0,
                                         CopyFromParent, InputOnly, CopyFromParent,
                                         CWOverrideRedirect, &attributes);
    XGrabServer(connection.display);
    const bool free = XGetSelectionOwner(connection.display, selection) == None;
    if (free) XSetSelectionOwner(connection.display, selection, owner, CurrentTime);
    const bool ours = free && XGetSelectionOwner(connection.display, selection) == owner;
    XUngrabServer(connection.display);
    if (!ours) XDestroyWindow(connection.display, owner);
    XSync(connection.display, False);
    return ours;
}

// Another client holds the keyboard: with no window manager to take it back, the game's window
// would never get a key.
bool keyboardHeldElsewhere() {
    const int grabbed = XGrabKeyboard(connection.display, connection.root, False, GrabModeAsync,
                                      GrabModeAsync, CurrentTime);
    if (grabbed == GrabSuccess) XUngrabKeyboard(connection.display, CurrentTime);
    XSync(connection.display, False);
    return grabbed == AlreadyGrabbed || grabbed == GrabFrozen;
}

}  // namespace

}  // namespace brask::x11

namespace brask::detail {

using x11::connection;

bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title,
                  std::string& whyNot) {
    // Two threads share the connection; Xlib must know before its first call.
    static const Status threadsReady = XInitThreads();
    (void)threadsReady;
    if (!x11::connect(width, height, title, whyNot)) return false;
    if (!x11::windowManagerRunning()) {
        std::string refusal;
        if (!x11::claimTheGame()) {
            refusal = "the game is already running on display " + connection.displayName +
                      " (with no window manager only one can have the keyboard)";
        } else if (x11::keyboardHeldElsewhere()) {
            refusal = "another program holds the keyboard of display " + connection.displayName;
        }
        if (!refusal.empty()) {
            whyNot = refusal;
            x11::closeConnection();
            return false;
        }
    }
    x11::watchScreenChanges();
    static bool handlersSet = false;
    if (!handlersSet) {
        handlersSet = true;
        x11::previousIoErrorHandler = XSetIOErrorHandler(x11::onConnectionLost);
        std::atexit(x11::closeAtExit);
    }
    if (!wantFullScreen || !x11::enterFullScreen(PixelRect{})) {
        x11::openWindowed(x11::existingMonitor(PixelRect{}));
    }
    if (!x11::startEventThread(whyNot)) {
        x11::leaveFullScreen();
        x11::closeConnection();
        return false;
    }
    return true;
}

void platformHidePointer() {
    if (connection.display == nullptr) return;
    connection.pointerHidden = true;
    if (connection.window != 0)
        XDefineCursor(connection.display, connection.window, connection.invisibleCursor);
    XSync(connection.display, False);
    x11::wakeIfEventsQueued();
}

void platformClose() {
    {
        std::scoped_lock hold(displayLock());
        if (connection.display == nullptr) return;
        // The keyboard first: whatever happens below, the user gets it back.
        x11::leaveFullScreen();
    }
    const bool stopped = x11::stopEventThread();
    std::scoped_lock hold(displayLock());
    if (stopped) x11::closeConnection();
}

}  // namespace brask::detail
