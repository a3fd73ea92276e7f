// The Windows screen's state, shared by the files of the Windows platform layer: the window and
// its thread (window_thread.cpp), the frame drawn with GDI (frame_gdi.cpp) and full screen
// (full_screen.cpp). Nothing outside src/display/win32 includes this header.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "display/picture_fit.h"

namespace brask::win32screen {

// A 32-bit top-down DIB section selected into a memory DC. Its pixels are Colour values, blue
// first in memory, exactly the frame buffer's layout.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

bool createSurface(Surface& s, int width, int height);
void destroySurface(Surface& s);

struct Screen {
    HWND window = nullptr;
    int width = 0;   // the picture, 640 x 480 for the game
    int height = 0;
    std::string title;
    std::atomic<bool> pointerHidden{false};

    // frameLock guards everything below: the game's thread presents under it, the window thread
    // paints, fits and switches modes under it. Neither thread holds it while waiting for the other.
    std::mutex frameLock;
    Surface frame;          // the last presented picture, width x height
    Surface scaled;         // the picture scaled to fit.picture; none while the fit is 1 : 1
    bool fullScreen = false;
    PictureFit fit;         // the picture's place in the client area, in either mode

    // Window thread only. The window's place and size (maximised or not) before full screen,
    // given back when the player leaves it; none when the game started in full screen.
    WINDOWPLACEMENT windowed{};
    bool haveWindowed = false;
};

Screen& screen();

// frame_gdi.cpp. frameLock held for all three.
// Copies rows first..last of the game's page (width x height Colour values, `pitch` bytes a row)
// into the frame, and the scaled frame when there is one.
void storeRows(const std::uint32_t* page, int pitch, int first, int last);
// Draws rows first..last of the picture on the window's DC; all rows with the bars when `whole`.
void drawRows(HDC dc, int first, int last, bool whole);
// Places the picture in a client area of clientWidth x clientHeight pixels by the full-screen
// rule and scales the frame to it. When the scaled frame cannot be had, the picture is shown
// unscaled and centred instead. An empty client area (a minimised window) keeps the last fit.
void fitClientArea(int clientWidth, int clientHeight);

// window_thread.cpp, on the window thread, frameLock not held: fits the picture to the window's
// client area as it is now, and has the whole client area painted again.
void fitToWindow();

// full_screen.cpp, on the window thread, frameLock not held.
// Enters full screen on the monitor the window is on (the first when it is not shown yet):
// a borderless window covering it. Remembers the window's place first. False, and nothing
// changed, when it cannot be had.
bool enterFullScreen();
// Becomes the window again: at its place and size from before full screen, or the centred
// window with a client area of exactly width x height when there was none.
bool enterWindow();
// Alt+Enter: the other mode, or back to this one when the other fails.
void switchMode();

// The window styles of the two modes.
// The window may be resized and maximised; the picture is fitted to whatever client area it has.
inline constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW;
inline constexpr DWORD fullScreenStyle = WS_POPUP;

}  // namespace brask::win32screen
