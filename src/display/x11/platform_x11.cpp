// The screen's X11 window: a centred 640 x 480 window, or full screen through a RandR size switch;
// rows copied with MIT-SHM where the server shares memory with us, XPutImage otherwise; an event
// thread that sleeps in poll() on the connection and turns key presses into key codes.
//
// Threads: the game's thread (platformOpen/Present/HidePointer/Close) and the event thread below.
// Both use the one connection, always under the display lock; the state in `x` is guarded by it.
// The signal handlers touch only the atomics and pipes marked for them.
#include "platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "key_post.h"
#include "key_translate_x11.h"
#include "x11_modes.h"
#include "x11_pixels.h"

namespace brask::detail {
namespace {

using namespace std::chrono_literals;

// ---- the window system's state ----------------------------------------------------------------

struct X11State {
    Display* display = nullptr;
    std::string displayName;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool ownColormap = false;
    Atom wmDeleteWindow = 0;
    Atom wmProtocols = 0;
    Cursor invisibleCursor = 0;
    bool pointerHidden = false;

    int width = 0;  // the picture, in pixels
    int height = 0;
    std::string title;

    ::Window window = 0;
    GC gc = nullptr;
    bool fullScreen = false;
    int pictureTop = 0;  // black rows above the picture (full screen on a taller display)

    // The RandR size that was current before full screen switched it; -1 when nothing to restore.
    int savedSizeIndex = -1;
    Rotation savedRotation = RR_Rotate_0;

    XImage* image = nullptr;  // the staging rows sent to the window
    XShmSegmentInfo shm{};
    bool shared = false;  // image lives in shared memory
    std::unique_ptr<x11::PixelConverter> converter;
};

X11State x;  // guarded by displayLock()

// ---- the event thread's life, and what signal handlers may touch -------------------------------

std::thread eventThread;
std::atomic<bool> stopRequested{false};
std::atomic<bool> eventThreadDone{false};
bool eventThreadAbandoned = false;  // it could not finish: the connection is left to it

// Wake pipe: the event thread polls its read end beside the connection. Byte 0 means "look at the
// connection again"; any other byte is a signal number whose handler waits for the display size
// to be restored. Restore pipe: the event thread answers such a signal with one byte here.
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
std::atomic<int> restoredRead{-1};
int restoredWrite = -1;
std::atomic<bool> displaySizeSwitched{false};

constexpr std::array<int, 5> restoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
std::array<struct sigaction, NSIG> previousActions{};

void wakeEventThread(unsigned char why) {
    const int fd = wakeWrite.load();
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, &why, 1);  // a full pipe already wakes the thread
        (void)ignored;
    }
}

// Events read into Xlib's queue by the game's thread (replies to XSync) do not make the connection
// readable again, so the event thread would sleep on them: wake it.
void wakeIfEventsQueued() {
    if (XEventsQueued(x.display, QueuedAlready) > 0) wakeEventThread(0);
}

// ---- X errors that are expected ----------------------------------------------------------------

// Catches the errors of the calls made while it lives, on our connection only: attaching shared
// memory fails on a remote display, and a RandR call can be refused; Xlib's default handler would
// end the program for either. Used under the display lock.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        trapped_ = display_;
        errorCode_ = 0;
        previous_ = XSetErrorHandler(onError);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        trapped_ = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() {
        XSync(display_, False);
        return errorCode_ != 0;
    }

private:
    static int onError(Display* display, XErrorEvent* error) {
        if (display == trapped_) {
            errorCode_ = error->error_code;
            return 0;
        }
        return previous_ != nullptr ? previous_(display, error) : 0;
    }

    Display* display_;
    static inline Display* trapped_ = nullptr;
    static inline int errorCode_ = 0;
    static inline XErrorHandler previous_ = nullptr;
};

// ---- pixels ------------------------------------------------------------------------------------

int hostByteOrder() { return std::endian::native == std::endian::little ? LSBFirst : MSBFirst; }

// Shared memory saves a copy through the socket. It is missing on remote displays or when the
// server was started without it; attaching is then refused with an X error, caught here, and the
// caller falls back to XPutImage.
XImage* createSharedImage() {
    if (!XShmQueryExtension(x.display) || ImageByteOrder(x.display) != hostByteOrder()) return nullptr;
    XImage* image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                                    &x.shm, static_cast<unsigned>(x.width), static_cast<unsigned>(x.height));
    if (image == nullptr) return nullptr;
    x.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (x.shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(x.shm.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(x.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    x.shm.shmaddr = image->data = static_cast<char*>(address);
    x.shm.readOnly = False;
    bool attached;
    {
        ErrorTrap trap(x.display);
        attached = XShmAttach(x.display, &x.shm) != 0 && !trap.failed();
    }
    // Marked for removal now, so the segment goes away with the last detach however we end.
    shmctl(x.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

XImage* createPlainImage() {
    XImage* image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(x.width), static_cast<unsigned>(x.height), 32, 0);
    if (image == nullptr) return nullptr;
    image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), static_cast<std::size_t>(image->height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    image->byte_order = hostByteOrder();  // rows are written in host order; Xlib swaps if needed
    return image;
}

void destroyImage() {
    if (x.image == nullptr) return;
    if (x.shared) {
        XShmDetach(x.display, &x.shm);
        XSync(x.display, False);
        shmdt(x.shm.shmaddr);
        x.image->data = nullptr;
    }
    XDestroyImage(x.image);
    x.image = nullptr;
    x.shared = false;
    x.converter.reset();
}

x11::PixelLayout layoutOf(const Visual* visual, int bitsPerPixel) {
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
    Visual* fallbackVisual = nullptr;
    int fallbackDepth = 0;
    Visual* defaultVisual = DefaultVisual(x.display, x.screen);
    const int defaultDepth = DefaultDepth(x.display, x.screen);
    if (defaultVisual->c_class == TrueColor &&
        x11::isSupportedLayout(layoutOf(defaultVisual, bitsPerPixelOfDepth(defaultDepth)))) {
        x.visual = defaultVisual;
        x.depth = defaultDepth;
        x.colormap = DefaultColormap(x.display, x.screen);
        x.ownColormap = false;
        return true;
    }
    for (int depth : {24, 32, 16}) {
        XVisualInfo info;
        if (XMatchVisualInfo(x.display, x.screen, depth, TrueColor, &info) &&
            x11::isSupportedLayout(layoutOf(info.visual, bitsPerPixelOfDepth(depth)))) {
            fallbackVisual = info.visual;
            fallbackDepth = depth;
            break;
        }
    }
    if (fallbackVisual == nullptr) return false;
    x.visual = fallbackVisual;
    x.depth = fallbackDepth;
    x.colormap = XCreateColormap(x.display, x.root, x.visual, AllocNone);
    x.ownColormap = true;
    return true;
}

bool createImage() {
    x.image = createSharedImage();
    x.shared = x.image != nullptr;
    if (x.image == nullptr) x.image = createPlainImage();
    if (x.image == nullptr) return false;
    x.converter = std::make_unique<x11::PixelConverter>(layoutOf(x.visual, x.image->bits_per_pixel));
    return true;
}

// ---- windows -----------------------------------------------------------------------------------

constexpr long windowEvents = KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

::Window createWindow(int left, int top, int width, int height, bool overrideRedirect) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;  // black in every true-colour visual
    attributes.border_pixel = 0;
    attributes.colormap = x.colormap;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask = windowEvents;
    ::Window window = XCreateWindow(x.display, x.root, left, top, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), 0, x.depth, InputOutput, x.visual,
                                    CWBackPixel | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask,
                                    &attributes);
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

void rootSize(int& width, int& height) {
    ::Window rootReturn;
    int left, top;
    unsigned w = 0, h = 0, border, depth;
    XGetGeometry(x.display, x.root, &rootReturn, &left, &top, &w, &h, &border, &depth);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

void openWindowed() {
    int rootWidth, rootHeight;
    rootSize(rootWidth, rootHeight);
    const int left = std::max(0, (rootWidth - x.width) / 2);
    const int top = std::max(0, (rootHeight - x.height) / 2);
    x.window = createWindow(left, top, x.width, x.height, false);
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
    x.pictureTop = 0;
}

// ---- full screen -------------------------------------------------------------------------------

bool hasRandr() {
    int eventBase, errorBase;
    return XRRQueryExtension(x.display, &eventBase, &errorBase) != 0;
}

// The index of the RandR size to switch to, or -1; also the current size and rotation.
int fullScreenSizeIndex(XRRScreenConfiguration* config, x11::DisplaySize& chosen) {
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    std::vector<x11::DisplaySize> list;
    for (int i = 0; i < count; ++i) list.push_back({sizes[i].width, sizes[i].height});
    const int index = x11::chooseFullScreenSize(list, x.width, x.height);
    if (index >= 0) chosen = list[static_cast<std::size_t>(index)];
    return index;
}

bool fullScreenPossible() {
    if (!x11::isLocalDisplayName(x.displayName) || !x.shared || !hasRandr()) return false;
    XRRScreenConfiguration* config = XRRGetScreenInfo(x.display, x.root);
    if (config == nullptr) return false;
    x11::DisplaySize chosen;
    const bool possible = fullScreenSizeIndex(config, chosen) >= 0;
    XRRFreeScreenConfigInfo(config);
    return possible;
}

void installRestoringSignalHandlers();

// Sets RandR size `index`, checking it against the server's current list first: an index out of
// range is a BadValue error, which would end the program.
bool setDisplaySize(int index, Rotation rotation) {
    XRRScreenConfiguration* config = XRRGetScreenInfo(x.display, x.root);
    if (config == nullptr) return false;
    int count = 0;
    XRRConfigSizes(config, &count);
    bool done = false;
    if (index >= 0 && index < count) {
        ErrorTrap trap(x.display);
        const Status status = XRRSetScreenConfig(x.display, config, x.root, index, rotation, CurrentTime);
        done = status == RRSetConfigSuccess && !trap.failed();
    }
    XRRFreeScreenConfigInfo(config);
    return done;
}

void restoreDisplaySize() {
    if (x.savedSizeIndex < 0) return;
    setDisplaySize(x.savedSizeIndex, x.savedRotation);
    x.savedSizeIndex = -1;
    displaySizeSwitched = false;
}

// Grabs can be refused for a moment (the window not yet viewable, another client's grab).
bool grabInput() {
    const auto giveUp = std::chrono::steady_clock::now() + 1s;
    bool keyboard = false;
    bool pointer = false;
    while (true) {
        if (!keyboard) {
            keyboard = XGrabKeyboard(x.display, x.window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        }
        if (!pointer) {
            pointer = XGrabPointer(x.display, x.window, False, 0, GrabModeAsync, GrabModeAsync, x.window, None,
                                   CurrentTime) == GrabSuccess;
        }
        if ((keyboard && pointer) || std::chrono::steady_clock::now() > giveUp) break;
        std::this_thread::sleep_for(10ms);
    }
    if (!(keyboard && pointer)) {
        XUngrabKeyboard(x.display, CurrentTime);
        XUngrabPointer(x.display, CurrentTime);
    }
    return keyboard && pointer;
}

bool enterFullScreen() {
    if (!fullScreenPossible()) return false;
    XRRScreenConfiguration* config = XRRGetScreenInfo(x.display, x.root);
    if (config == nullptr) return false;
    x11::DisplaySize size;
    const int index = fullScreenSizeIndex(config, size);
    Rotation rotation = RR_Rotate_0;
    const int current = XRRConfigCurrentConfiguration(config, &rotation);
    XRRFreeScreenConfigInfo(config);
    if (index < 0) return false;
    if (index != current) {
        if (!setDisplaySize(index, rotation)) return false;
        x.savedSizeIndex = current;
        x.savedRotation = rotation;
        displaySizeSwitched = true;
        installRestoringSignalHandlers();
    }
    x.window = createWindow(0, 0, size.width, size.height, true);
    XMapRaised(x.display, x.window);
    XSync(x.display, False);
    if (!grabInput()) {
        destroyWindow();
        restoreDisplaySize();
        return false;
    }
    x.fullScreen = true;
    x.pictureTop = x11::pictureTopInside(size.height, x.height);
    return true;
}

void leaveFullScreen() {
    if (!x.fullScreen) return;
    XUngrabKeyboard(x.display, CurrentTime);
    XUngrabPointer(x.display, CurrentTime);
    restoreDisplaySize();
    XSync(x.display, False);
    x.fullScreen = false;
}

void enterMode(bool fullScreen) {
    if (fullScreen && enterFullScreen()) return;
    openWindowed();
}

// Leaves the current mode and enters the other; when that fails the previous one comes back
// (a window can always be had). The frame buffer is untouched, so the picture is redrawn whole.
void switchMode() {
    const bool wasFullScreen = x.fullScreen;
    leaveFullScreen();
    destroyWindow();
    if (!wasFullScreen) {
        enterMode(true);
    } else {
        openWindowed();
    }
    redrawAllRows();
}

// ---- ending however the program ends ------------------------------------------------------------

// Runs on whichever thread the signal hit. Only async-signal-safe calls: the event thread does the
// X work and answers through the restore pipe; after at most two seconds the signal goes on.
void onRestoringSignal(int signalNumber) {
    const int savedErrno = errno;
    const int restored = restoredRead.load();
    if (displaySizeSwitched.load() && wakeWrite.load() >= 0 && restored >= 0) {
        wakeEventThread(static_cast<unsigned char>(signalNumber));
        pollfd answer{restored, POLLIN, 0};
        poll(&answer, 1, 2000);
    }
    sigaction(signalNumber, &previousActions[static_cast<std::size_t>(signalNumber)], nullptr);
    raise(signalNumber);  // delivered with its previous action once this handler returns
    errno = savedErrno;
}

void installRestoringSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onRestoringSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : restoringSignals) {
        sigaction(signalNumber, &action, &previousActions[static_cast<std::size_t>(signalNumber)]);
    }
}

// On the event thread, for a signal that is about to end the program. The signalled thread may be
// parked in its handler holding the display lock (a frame in progress), so after a short wait the
// restore goes ahead on Xlib's own locking alone: that thread will not run again before we answer.
void restoreForSignal() {
    std::unique_lock lock(displayLock(), std::defer_lock);
    for (int attempt = 0; attempt < 40 && !lock.try_lock(); ++attempt) std::this_thread::sleep_for(5ms);
    if (x.display != nullptr && x.fullScreen) {
        XUngrabKeyboard(x.display, CurrentTime);
        XUngrabPointer(x.display, CurrentTime);
        restoreDisplaySize();
        XSync(x.display, False);
    }
    const unsigned char answer = 1;
    ssize_t ignored = ::write(restoredWrite, &answer, 1);
    (void)ignored;
}

void closeAtExit() { platformClose(); }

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

// ---- events ------------------------------------------------------------------------------------

void postTranslated(XKeyEvent& event) {
    char bytes[8];
    KeySym keysym;
    const int count = XLookupString(&event, bytes, sizeof bytes, &keysym, nullptr);
    const brask::KeyCode code = translateX11Key(std::string_view(bytes, static_cast<std::size_t>(std::max(count, 0))),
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
    if (XEventsQueued(x.display, QueuedAfterReading) == 0) return;
    XEvent next;
    XPeekEvent(x.display, &next);
    if (next.type != KeyPress || next.xkey.keycode != release.keycode) return;
    if (next.xkey.time != release.time && next.xkey.time != release.time + 1) return;
    XNextEvent(x.display, &next);
    postTranslated(next.xkey);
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
            if (event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == x.wmDeleteWindow) {
                postKey(windowCloseKeyCode);
            }
            break;
        case Expose:
            if (event.xexpose.window == x.window && event.xexpose.count == 0) redrawAllRows();
            break;
        case MapNotify:
            if (event.xmap.window == x.window) redrawAllRows();
            break;
        case FocusIn:
            if (event.xfocus.window == x.window) redrawAllRows();
            break;
        case ConfigureNotify:
            // A window manager that gives the window another size asks for full screen; ignored
            // when full screen cannot be had, so it cannot bounce between the two.
            if (event.xconfigure.window == x.window && !x.fullScreen &&
                (event.xconfigure.width != x.width || event.xconfigure.height != x.height) && fullScreenPossible()) {
                switchMode();
            }
            break;
        default:
            break;
    }
}

void drainWakePipe(std::vector<int>& signals) {
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(wakeRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] != 0) signals.push_back(bytes[i]);
        }
    }
}

void runEventThread(int connection) {
    // Terminating signals go to the other threads: their handlers wait for this one.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signalNumber : restoringSignals) sigaddset(&blocked, signalNumber);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    std::array<pollfd, 2> watched{{{connection, POLLIN, 0}, {wakeRead, POLLIN, 0}}};
    std::vector<int> signals;
    while (true) {
        {
            std::scoped_lock hold(displayLock());
            if (stopRequested) break;
            while (XPending(x.display) > 0) {
                XEvent event;
                XNextEvent(x.display, &event);
                handleEvent(event);
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) std::this_thread::sleep_for(10ms);
        if ((watched[1].revents & POLLIN) != 0) {
            signals.clear();
            drainWakePipe(signals);
            for (std::size_t i = 0; i < signals.size(); ++i) restoreForSignal();
        }
    }
    eventThreadDone = true;
}

bool makePipe(int& readEnd, int& writeEnd) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Waits a while for the event thread to finish. One that cannot (blocked on the display lock that
// a thread ending the program still holds) is left behind rather than hanging the exit.
bool stopEventThread() {
    if (eventThreadAbandoned) return false;
    if (!eventThread.joinable()) return true;
    stopRequested = true;
    wakeEventThread(0);
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    while (!eventThreadDone && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    if (eventThreadDone) {
        eventThread.join();
        return true;
    }
    eventThread.detach();
    eventThreadAbandoned = true;
    return false;
}

void closePipes() {
    int fd = wakeWrite.exchange(-1);
    closeFd(fd);
    fd = restoredRead.exchange(-1);
    closeFd(fd);
    closeFd(wakeRead);
    closeFd(restoredWrite);
}

void closeConnection() {
    destroyWindow();
    destroyImage();
    if (x.invisibleCursor != 0) XFreeCursor(x.display, x.invisibleCursor);
    if (x.ownColormap) XFreeColormap(x.display, x.colormap);
    XCloseDisplay(x.display);
    x = X11State{};
}

Cursor makeInvisibleCursor() {
    static const char noBits[1] = {0};
    Pixmap blank = XCreateBitmapFromData(x.display, x.root, noBits, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(x.display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(x.display, blank);
    return cursor;
}

}  // namespace

bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title, std::string& whyNot) {
    // Two threads share the connection; Xlib must know before its first call.
    static const Status threadsReady = XInitThreads();
    (void)threadsReady;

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
    x = X11State{};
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
        x = X11State{};
        return false;
    }
    if (!createImage()) {
        whyNot = "no memory for the window's image";
        closeConnection();
        return false;
    }
    static bool handlersSet = false;
    if (!handlersSet) {
        handlersSet = true;
        previousIoErrorHandler = XSetIOErrorHandler(onConnectionLost);
        std::atexit(closeAtExit);
    }
    x.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    x.invisibleCursor = makeInvisibleCursor();

    int wakeWriteEnd = -1;
    int restoredReadEnd = -1;
    if (!makePipe(wakeRead, wakeWriteEnd) || !makePipe(restoredReadEnd, restoredWrite)) {
        whyNot = "no pipe for the event thread";
        closeFd(wakeRead);
        closeFd(wakeWriteEnd);
        closeFd(restoredWrite);
        closeConnection();
        return false;
    }
    wakeWrite = wakeWriteEnd;
    restoredRead = restoredReadEnd;

    enterMode(wantFullScreen);

    stopRequested = false;
    eventThreadDone = false;
    eventThread = std::thread(runEventThread, ConnectionNumber(display));
    return true;
}

void platformPresent(int firstRow, int lastRow) {
    Image* page = screenPage();
    if (x.display == nullptr || x.window == 0 || x.image == nullptr || page == nullptr) return;
    const int rows = std::min(page->height, x.height);
    const int columns = std::min(page->width, x.width);
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows - 1);
    if (firstRow > lastRow) return;
    const int count = lastRow - firstRow + 1;
    for (int y = firstRow; y <= lastRow; ++y) {
        auto* target = reinterpret_cast<std::uint8_t*>(x.image->data) + static_cast<std::size_t>(y) * x.image->bytes_per_line;
        x.converter->convertRow(page->row(y), target, columns);
    }
    if (x.shared) {
        XShmPutImage(x.display, x.window, x.gc, x.image, 0, firstRow, 0, x.pictureTop + firstRow,
                     static_cast<unsigned>(columns), static_cast<unsigned>(count), False);
    } else {
        XPutImage(x.display, x.window, x.gc, x.image, 0, firstRow, 0, x.pictureTop + firstRow,
                  static_cast<unsigned>(columns), static_cast<unsigned>(count));
    }
    // The server must have read the shared rows before they are written again, and another client
    // reading the window right after the frame must see it.
    XSync(x.display, False);
    wakeIfEventsQueued();
}

void platformHidePointer() {
    if (x.display == nullptr) return;
    x.pointerHidden = true;
    if (x.window != 0) XDefineCursor(x.display, x.window, x.invisibleCursor);
    XSync(x.display, False);
    wakeIfEventsQueued();
}

void platformClose() {
    {
        std::scoped_lock hold(displayLock());
        if (x.display == nullptr) return;
        // The display size first: whatever happens below, the user gets the desktop back.
        leaveFullScreen();
    }
    const bool stopped = stopEventThread();
    std::scoped_lock hold(displayLock());
    if (stopped) {
        closePipes();
        closeConnection();
    }
}

}  // namespace brask::detail
