// What the files of the X11 layer share: the one connection's state and the calls they make to
// each other. Internal to src/display/x11; callers use platform.h.
//
//   x11_window.cpp      the connection, the visual, the centred window, open and close
//   x11_present.cpp     staging images (MIT-SHM or plain) and the copy of changed rows
//   x11_fullscreen.cpp  the monitors and their changes, the borderless full-screen window
//   x11_scaling.cpp     the picture scaled into a window of another size, between black bars
//   x11_events.cpp      events, keys and the event thread
//
// Threads: the game's thread and the event thread both use the connection, always with the
// display lock held (displayLock()); every field of State is guarded by it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/picture_fit.h"
#include "display/x11/x11_pixels.h"

namespace brask::x11 {

// An XImage in the window's pixel format, in shared memory when the server shares it with us.
struct StagingImage {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
};

struct State {
    Display* display = nullptr;
    std::string displayName;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool ownColormap = false;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Cursor invisibleCursor = 0;
    bool pointerHidden = false;

    int width = 0;  // the picture, in pixels
    int height = 0;
    std::string title;

    ::Window window = 0;
    GC gc = nullptr;
    bool fullScreen = false;
    bool managed = false;  // a window manager ran when the window was opened
    int randrEventBase = -1;  // RandR's first event number; -1 without RandR

    // The centred window's size, kept across full screen: the player may resize it.
    int windowedWidth = 0;
    int windowedHeight = 0;

    StagingImage staging;  // width x height: the picture's changed rows on their way to the server
    std::unique_ptr<PixelConverter> converter;

    // Full screen: the monitor covered (root coordinates); whether the keyboard is ours.
    PixelRect monitor;
    bool keyboardGrabbed = false;

    // The window's size as last configured, and whether the picture is scaled into it (full
    // screen, or a resized window): where it then sits inside.
    int windowWidth = 0;
    int windowHeight = 0;
    bool scaling = false;
    PictureFit fit;

    // Server-side scaling: the picture uploaded into sourcePixmap, composited scaled onto the window.
    Pixmap sourcePixmap = 0;
    Picture sourcePicture = 0;
    Picture windowPicture = 0;
    // Client-side scaling: the scaled picture, fit.picture's size; scaledPixels holds it as
    // frame-buffer pixels when the window's format needs a conversion.
    StagingImage scaled;
    std::vector<std::uint32_t> scaledPixels;

    // Who scales. `trying`: both ways are set up and whole frames are timed each way; the cheaper
    // stays (x11_fullscreen.cpp says why). The timing starts once the event thread has sent one
    // frame our way while the connection was quiet (clientWarm).
    enum class Scaler { server, client, trying };
    Scaler scaler = Scaler::client;
    bool clientWarm = false;
    int trials = 0;                  // whole frames timed so far
    double fastestMs[2] = {0, 0};    // per way (server, client): the fastest of them, wall time
};

// The one connection to the X server and everything this layer keeps about it and its window.
extern State connection;

// ---- x11_window.cpp ----
// Catches the X errors of the calls made while it lives, on our connection only (Xlib's default
// handler would end the program). Display lock held.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool failed();

private:
    static int onError(Display* display, XErrorEvent* error);
    Display* display_;
    static inline std::atomic<Display*> trapped_{nullptr};
    static inline std::atomic<int> errorCode_{0};
    static inline std::atomic<XErrorHandler> previous_{nullptr};
};

enum class WindowKind { managed, overrideRedirect };
// A window of the picture's visual at root position (left, top), black, with our events, title,
// class, close protocol and (once hidden) the invisible pointer; connection.gc is made for it.
::Window createWindow(int left, int top, int width, int height, WindowKind kind);
void destroyWindow();
// The centred window, at its last size (windowedWidth x windowedHeight), centred on `area` (root
// coordinates), mapped; the player may resize it.
void openWindowed(const PixelRect& area);
// The window now has this size: the picture is shown at its own size or scaled into it.
void adoptWindowSize(int width, int height);
PixelRect rootRect();

// ---- x11_present.cpp ----
bool createStagingImage(StagingImage& staging, int width, int height);
void destroyStagingImage(StagingImage& staging);
// Sends rows [firstRow, lastRow] of `staging` to `drawable` at (left, top + firstRow).
void putStagingRows(const StagingImage& staging, Drawable drawable, int firstRow, int lastRow,
                    int left, int top, int columns);
// Converts rows [firstRow, lastRow] of the page into connection.staging, the window's pixel format.
void stageRows(int firstRow, int lastRow);
// Events read into Xlib's queue by a call on the game's thread do not make the connection
// readable, so the event thread would sleep on them: wake it.
void wakeIfEventsQueued();

// ---- x11_fullscreen.cpp ----
bool windowManagerRunning();
// The monitor that holds most of `near` (root coordinates); the first when none touches it.
PixelRect existingMonitor(const PixelRect& near);
bool enterFullScreen(const PixelRect& windowOnRoot);
void leaveFullScreen();
// Leaves the current mode and enters the other; when that fails the previous one comes back.
void switchMode();
// RandR: the screen's and the monitors' changes are followed: full screen moves to (and is fitted
// to) the monitor that now holds most of the covered one, a window off every monitor comes back.
void watchScreenChanges();
bool isScreenChange(const XEvent& event);
void followScreenChange(XEvent& event);

// ---- x11_scaling.cpp ----
// Fits the picture into the window's new size (windowWidth x windowHeight are set); false when
// neither the server nor the client can scale to it (nothing is then scaled).
bool scaleToWindow(int width, int height);
void stopScaling();
// Copies rows [firstRow, lastRow] of the page, scaled, to the window.
void presentScaled(int firstRow, int lastRow);
// Work the event thread does once the connection has been quiet for idleWorkDelayMs() (-1: none
// due).
int idleWorkDelayMs();
void doIdleWork();

// ---- x11_events.cpp ----
bool startEventThread(std::string& whyNot);
// False when the thread could not finish; the connection is then left to it.
bool stopEventThread();
void wakeEventThread();

}  // namespace brask::x11
