// Full screen without a display mode change: the window loses its frame and covers the monitor it
// is on, and the picture is fitted to it as to any client area (WM_SIZE). Leaving it gives the
// window back as the player left it, resized or maximised; the first window is centred, its client
// area exactly the picture.
#include <vector>

#include "display/win32/win32_screen.h"

namespace brask::win32screen {
namespace {

PixelRect rectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT area, LPARAM list) {
    reinterpret_cast<std::vector<PixelRect>*>(list)->push_back(rectOf(*area));
    return TRUE;
}

std::vector<PixelRect> monitors() {
    std::vector<PixelRect> list;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

// The window's place for the monitor choice; empty while it is not shown yet.
PixelRect windowPlace(HWND window) {
    RECT r{};
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r)) return {};
    return rectOf(r);
}

void applyStyle(HWND window, DWORD style) {
    SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(style | (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE)));
}

bool centreWindow() {
    Screen& s = screen();
    RECT outer{0, 0, s.width, s.height};
    if (!AdjustWindowRectEx(&outer, windowStyle, FALSE, 0)) return false;
    RECT desktop{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0)) return false;
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const int x = desktop.left + (desktop.right - desktop.left - outerWidth) / 2;
    const int y = desktop.top + (desktop.bottom - desktop.top - outerHeight) / 2;
    applyStyle(s.window, windowStyle);
    SetWindowPos(s.window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return true;
}

// The place from before full screen; a window minimised then (from another program) comes back
// as it was before that.
bool restoreWindow() {
    Screen& s = screen();
    WINDOWPLACEMENT place = s.windowed;
    if (place.showCmd == SW_SHOWMINIMIZED || place.showCmd == SW_MINIMIZE) place.showCmd = SW_SHOWNORMAL;
    applyStyle(s.window, windowStyle);
    // Straight from full screen to maximised, the placement then only recording the normal size:
    // through the normal size first, Wine on a bare X server restores the window again later.
    if (place.showCmd == SW_SHOWMAXIMIZED) ShowWindow(s.window, SW_SHOWMAXIMIZED);
    if (!SetWindowPlacement(s.window, &place)) return false;
    SetWindowPos(s.window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return true;
}

}  // namespace

bool enterFullScreen() {
    Screen& s = screen();
    const std::vector<PixelRect> list = monitors();
    if (list.empty()) return false;
    const PixelRect monitor = list[chooseMonitor(list, windowPlace(s.window))];
    if (monitor.width <= 0 || monitor.height <= 0) return false;
    if (!s.fullScreen && IsWindowVisible(s.window)) {
        s.windowed.length = sizeof s.windowed;
        s.haveWindowed = GetWindowPlacement(s.window, &s.windowed) != 0;
    }
    {
        std::scoped_lock guard(s.frameLock);
        s.fullScreen = true;
    }
    applyStyle(s.window, fullScreenStyle);
    SetWindowPos(s.window, HWND_TOP, monitor.x, monitor.y, monitor.width, monitor.height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    fitToWindow();
    return true;
}

bool enterWindow() {
    Screen& s = screen();
    const bool wasFullScreen = s.fullScreen;
    {
        std::scoped_lock guard(s.frameLock);
        s.fullScreen = false;
    }
    if (!(s.haveWindowed && restoreWindow()) && !centreWindow()) {
        std::scoped_lock guard(s.frameLock);
        s.fullScreen = wasFullScreen;
        return false;
    }
    fitToWindow();
    return true;
}

void switchMode() {
    const bool wasFullScreen = screen().fullScreen;
    const bool switched = wasFullScreen ? enterWindow() : enterFullScreen();
    if (!switched) {
        if (wasFullScreen) {
            enterFullScreen();
        } else {
            enterWindow();
        }
    }
}

}  // namespace brask::win32screen
