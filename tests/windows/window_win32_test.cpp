// The Windows window in process, under Wine on an X server: the centred window's client area, the
// close request, maximising to full screen and Alt+Enter back, and presented pixels reaching the
// window in both modes. The messages are sent as the system would send them, to the window thread.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "display/display.h"
#include "keyboard/keyboard.h"
#include "display/picture_fit.h"

namespace brask {
namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr char windowClass[] = "BraskScreen";

struct Size {
    int width;
    int height;
};

Size clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

RECT monitorArea(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

RECT workArea() {
    RECT r{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// The pixel at client coordinates x, y as Colour (red in bits 16 to 23).
Colour clientPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return (static_cast<Colour>(GetRValue(c)) << 16) | (static_cast<Colour>(GetGValue(c)) << 8) | GetBValue(c);
}

void drainKeys() {
    while (!pollKey().empty()) {
    }
}

// Alt+Enter as the system delivers it: a WM_SYSKEYDOWN for Return with the context code (Alt held).
void sendAltEnter(HWND window) {
    const LPARAM scanCodeOfReturn = 0x1C;
    SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 1 | (scanCodeOfReturn << 16) | (LPARAM{1} << 29));
}

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openScreen(width, height, 32, 2, 0, 0), 0) << "no window: is DISPLAY an X server?";
        window_ = FindWindowA(windowClass, nullptr);
        ASSERT_NE(window_, nullptr);
        DWORD process = 0;
        GetWindowThreadProcessId(window_, &process);
        ASSERT_EQ(process, GetCurrentProcessId());
        drainKeys();
    }
    void TearDown() override {
        closeScreen();
        EXPECT_EQ(FindWindowA(windowClass, nullptr), nullptr) << "the window outlived closeScreen";
    }
    HWND window_ = nullptr;
};

TEST_F(Win32Window, WindowedClientAreaIsExactlyThePictureAndTheWindowIsCentred) {
    const Size client = clientSize(window_);
    EXPECT_EQ(client.width, width);
    EXPECT_EQ(client.height, height);
    EXPECT_NE(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0) << "a window mode with no frame";
    RECT outer{};
    GetWindowRect(window_, &outer);
    const RECT desk = workArea();
    EXPECT_NEAR(outer.left + outer.right, desk.left + desk.right, 1);
    EXPECT_NEAR(outer.top + outer.bottom, desk.top + desk.bottom, 1);
}

TEST_F(Win32Window, CloseRequestPostsByte255ThenKAndLeavesTheWindowOpen) {
    SendMessageA(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(pollKey(), std::string("\xff" "k"));
    EXPECT_EQ(pollKey(), "") << "one close request, one key";
    EXPECT_TRUE(IsWindow(window_));
    EXPECT_TRUE(IsWindowVisible(window_));
    // Still the game's window: it answers and keeps its size.
    const Size client = clientSize(window_);
    EXPECT_EQ(client.width, width);
    EXPECT_EQ(client.height, height);
}

TEST_F(Win32Window, MaximisingCoversTheMonitorAndAltEnterGivesTheWindowBack) {
    SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    RECT outer{};
    GetWindowRect(window_, &outer);
    const RECT monitor = monitorArea(window_);
    EXPECT_EQ(outer.left, monitor.left);
    EXPECT_EQ(outer.top, monitor.top);
    EXPECT_EQ(outer.right, monitor.right);
    EXPECT_EQ(outer.bottom, monitor.bottom);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0) << "full screen keeps a frame";

    sendAltEnter(window_);
    const Size client = clientSize(window_);
    EXPECT_EQ(client.width, width);
    EXPECT_EQ(client.height, height);
    EXPECT_NE(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(pollKey(), "") << "Alt+Enter is the mode switch, no key";
}

// A frame of four coloured bands, presented by one unlock.
void presentBands() {
    lockScreen();
    fillBox(0, 0, width - 1, 119, 0x00FF0000);
    fillBox(0, 120, width - 1, 239, 0x0000FF00);
    fillBox(0, 240, width - 1, 359, 0x000000FF);
    fillBox(0, 360, width - 1, height - 1, 0x00FFFFFF);
    unlockScreen();
}

struct Probe {
    int x, y;
    Colour colour;
};

TEST_F(Win32Window, PresentedRowsReachTheWindowInBothModes) {
    presentBands();
    // The bands' edge pixels, unscaled in the window.
    const Probe edges[] = {{0, 0, 0x00FF0000},   {639, 119, 0x00FF0000}, {320, 120, 0x0000FF00},
                           {5, 359, 0x000000FF}, {0, 360, 0x00FFFFFF},   {639, 479, 0x00FFFFFF}};
    for (const Probe& p : edges) {
        EXPECT_EQ(clientPixel(window_, p.x, p.y), p.colour) << "window, at " << p.x << "," << p.y;
    }

    SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    UpdateWindow(window_);
    const RECT monitor = monitorArea(window_);
    const int monitorWidth = monitor.right - monitor.left;
    const int monitorHeight = monitor.bottom - monitor.top;
    const PixelRect place = fitPicture(width, height, monitorWidth, monitorHeight).picture;
    ASSERT_GT(place.width, 0);
    // Inside the bands, where even a filtered scale keeps the colour.
    const Probe inside[] = {{10, 60, 0x00FF0000}, {320, 180, 0x0000FF00}, {630, 300, 0x000000FF}, {320, 420, 0x00FFFFFF}};
    for (const Probe& p : inside) {
        const int x = place.x + (2 * p.x + 1) * place.width / (2 * width);
        const int y = place.y + (2 * p.y + 1) * place.height / (2 * height);
        EXPECT_EQ(clientPixel(window_, x, y), p.colour) << "full screen, picture pixel " << p.x << "," << p.y;
    }
    if (place.x > 0) {
        EXPECT_EQ(clientPixel(window_, place.x - 1, monitorHeight / 2), 0u) << "the bar left of the picture";
    }
    if (place.y > 0) {
        EXPECT_EQ(clientPixel(window_, monitorWidth / 2, place.y - 1), 0u) << "the bar above the picture";
    }
}

}  // namespace
}  // namespace brask
