// Full screen without a display mode change: the window loses its frame and covers the monitor it
// is on, and the picture is scaled and centred by the shared rule. The window mode is the centred
// window whose client area is exactly the picture.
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

}  // namespace

bool enterFullScreen() {
    Screen& s = screen();
    const std::vector<PixelRect> list = monitors();
    if (list.empty()) return false;
    const PixelRect monitor = list[chooseMonitor(list, windowPlace(s.window))];
    const PictureFit fit = fitPicture(s.width, s.height, monitor.width, monitor.height);
    if (fit.picture.width <= 0 || fit.picture.height <= 0) return false;
    {
        std::scoped_lock guard(s.frameLock);
        s.fullScreen = true;
        s.fit = fit;
        if (!rebuildScaled()) {
            s.fullScreen = false;
            return false;
        }
    }
    applyStyle(s.window, fullScreenStyle);
    SetWindowPos(s.window, HWND_TOP, monitor.x, monitor.y, monitor.width, monitor.height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    InvalidateRect(s.window, nullptr, FALSE);
    return true;
}

bool enterWindow() {
    Screen& s = screen();
    RECT outer{0, 0, s.width, s.height};
    if (!AdjustWindowRectEx(&outer, windowStyle, FALSE, 0)) return false;
    RECT desktop{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0)) return false;
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const int x = desktop.left + (desktop.right - desktop.left - outerWidth) / 2;
    const int y = desktop.top + (desktop.bottom - desktop.top - outerHeight) / 2;
    {
        std::scoped_lock guard(s.frameLock);
        s.fullScreen = false;
        rebuildScaled();
    }
    applyStyle(s.window, windowStyle);
    SetWindowPos(s.window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    InvalidateRect(s.window, nullptr, FALSE);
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
