// The Windows window in process, under Wine on an X server: the centred window's client area, the
// close request, resizing and maximising with the picture fitted to the client area (read back from
// the window), Alt+Enter to full screen and back to the window's own size, and keys reaching the
// game after each. The messages are sent as the system would send them, to the window thread.
// The resized window needs a screen of at least 1280 x 960 plus the window's frame.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
    const LONG_PTR style = GetWindowLongPtrA(window_, GWL_STYLE);
    EXPECT_NE(style & WS_CAPTION, 0) << "a window mode with no frame";
    EXPECT_NE(style & WS_THICKFRAME, 0) << "a window the player cannot resize";
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0) << "a window the player cannot maximise";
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

// Waits until the window thread has painted what was invalidated: UpdateWindow from another thread
// does not wait for the painting under Wine. The sent message returns once that thread is back in
// its message loop, after the painting.
void waitForPainting(HWND window) {
    for (int wait = 0; wait < 200 && GetUpdateRect(window, nullptr, FALSE); ++wait) Sleep(10);
    SendMessageA(window, WM_NULL, 0, 0);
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

    sendAltEnter(window_);
    waitForPainting(window_);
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

// ---- the resizable window ----------------------------------------------------------------------

// A picture in which every pixel differs from its right and lower neighbours, so that a block of
// the wrong size, a shifted picture or a filtered one shows.
Colour patternAt(int x, int y) {
    const Colour blue = ((x ^ y) & 1) != 0 ? 0xFF : 0x40;
    return (static_cast<Colour>(x & 0xFF) << 16) | (static_cast<Colour>(y & 0xFF) << 8) | blue;
}

std::unique_ptr<Image> presentPattern() {
    std::unique_ptr<Image> picture = createImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture->row(y)[x] = 0xFF000000 | patternAt(x, y);
    }
    lockScreen();
    putImage(0, 0, picture.get(), PutMode::opaque);
    unlockScreen();
    return picture;
}

// The client area as the window shows it, read back through a DIB section: red, green and blue of
// each pixel, rows of `width` pixels, the top row first.
struct ClientPixels {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
};

ClientPixels readClient(HWND window) {
    waitForPainting(window);
    const Size client = clientSize(window);
    ClientPixels shown{client.width, client.height, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.width;
    info.bmiHeader.biHeight = -client.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, client.width, client.height, windowDc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* read = static_cast<const Colour*>(bits);
        shown.pixels.assign(read, read + static_cast<std::size_t>(client.width) * client.height);
        for (Colour& c : shown.pixels) c &= 0x00FFFFFF;
        SelectObject(memory, previous);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return shown;
}

// What a client area of that size must show: the picture placed and scaled by the full-screen
// rule, black around it.
std::vector<Colour> fittedPicture(const Image& picture, int clientWidth, int clientHeight) {
    std::vector<Colour> want(static_cast<std::size_t>(clientWidth) * clientHeight, 0u);
    const PictureFit fit = fitPicture(width, height, clientWidth, clientHeight);
    Colour* corner = want.data() + static_cast<std::size_t>(fit.picture.y) * clientWidth + fit.picture.x;
    scalePictureRows(picture.pixels.data(), picture.pitch, width, height, fit, corner, clientWidth * 4, 0, height - 1);
    for (Colour& c : want) c &= 0x00FFFFFF;
    return want;
}

// How many pixels differ, and where the first one is, for the failure message.
std::string differences(const ClientPixels& shown, const std::vector<Colour>& want) {
    if (shown.pixels.size() != want.size()) {
        return "a client area of " + std::to_string(shown.width) + " x " + std::to_string(shown.height) +
               " pixels, not the " + std::to_string(want.size()) + " wanted";
    }
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (shown.pixels[i] != want[i] && count++ == 0) first = i;
    }
    if (count == 0) return {};
    const int x = static_cast<int>(first % shown.width);
    const int y = static_cast<int>(first / shown.width);
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at %d,%d: 0x%06X, wanted 0x%06X", count, x, y,
                  shown.pixels[first], want[first]);
    return text;
}

// Resizes the window as a player's drag ends: its frame around a client area of that size, the
// whole window on the screen (where it is not, Wine reads back black). Centred, so that the test
// needs the least screen.
void resizeClient(HWND window, int clientWidth, int clientHeight) {
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const RECT desk = workArea();
    SetWindowPos(window, nullptr, (desk.left + desk.right - outerWidth) / 2, (desk.top + desk.bottom - outerHeight) / 2,
                 outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A key typed on the keyboard, through the system's input queue to the window with the focus;
// true when the game's key queue gets it within two seconds.
bool typedKeyReachesTheGame() {
    drainKeys();
    INPUT press[2]{};
    for (INPUT& in : press) {
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = 'A';
        in.ki.wScan = 0x1E;
    }
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, press, sizeof(INPUT)) != 2) return false;
    for (int wait = 0; wait < 200; ++wait) {
        const std::string key = pollKey();
        if (!key.empty()) return key == "a";
        Sleep(10);
    }
    return false;
}

struct ResizeCase {
    const char* what;
    int clientWidth;
    int clientHeight;
    int factor;  // 0: the smooth fit
};

TEST_F(Win32Window, ResizedWindowShowsThePictureFittedToItsClientAreaAndKeepsTheKeys) {
    const ResizeCase cases[] = {
        {"exactly 2 x", 1280, 960, 2},
        {"between whole factors, too much left empty at 1 x: the smooth fit", 1200, 800, 0},
        {"a little larger: 1 x between black bars", 1000, 700, 1},
        {"back to the first size", 640, 480, 1},
    };
    const std::unique_ptr<Image> picture = presentPattern();
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureFit fit = fitPicture(width, height, c.clientWidth, c.clientHeight);
        ASSERT_EQ(fit.smooth ? 0 : fit.factor, c.factor) << "the case is not what it says";
        resizeClient(window_, c.clientWidth, c.clientHeight);
        const Size client = clientSize(window_);
        ASSERT_EQ(client.width, c.clientWidth) << "is the screen large enough?";
        ASSERT_EQ(client.height, c.clientHeight);
        const ClientPixels shown = readClient(window_);
        EXPECT_EQ(differences(shown, fittedPicture(*picture, c.clientWidth, c.clientHeight)), "");
        EXPECT_TRUE(typedKeyReachesTheGame());
    }
}

TEST_F(Win32Window, AtExactly2xEveryPicturePixelIsASharp2x2BlockAndNewRowsFollow) {
    std::unique_ptr<Image> picture = presentPattern();
    resizeClient(window_, 2 * width, 2 * height);
    ASSERT_EQ(clientSize(window_).width, 2 * width) << "is the screen large enough?";
    // Rows presented after the resize reach the window scaled too, and only those change.
    picture->row(200)[100] = 0xFF123456;
    lockScreen();
    putImage(0, 0, picture.get(), PutMode::opaque);
    unlockScreen(200, 200);
    const ClientPixels shown = readClient(window_);
    ASSERT_EQ(shown.pixels.size(), static_cast<std::size_t>(4 * width * height));
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const Colour want = picture->at(x / 2, y / 2) & 0x00FFFFFF;
            const Colour seen = shown.pixels[static_cast<std::size_t>(y) * shown.width + x];
            if (seen != want && wrong++ < 5) ADD_FAILURE() << "at " << x << "," << y << ": " << seen << ", wanted " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Win32Window, AltEnterLeavesTheResizedWindowAndGivesItBackAtItsSizeAndPlace) {
    const std::unique_ptr<Image> picture = presentPattern();
    resizeClient(window_, 1200, 800);
    RECT before{};
    GetWindowRect(window_, &before);

    sendAltEnter(window_);
    RECT outer{};
    GetWindowRect(window_, &outer);
    const RECT monitor = monitorArea(window_);
    EXPECT_EQ(outer.left, monitor.left);
    EXPECT_EQ(outer.top, monitor.top);
    EXPECT_EQ(outer.right, monitor.right);
    EXPECT_EQ(outer.bottom, monitor.bottom);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0) << "full screen keeps a frame";
    EXPECT_EQ(differences(readClient(window_), fittedPicture(*picture, monitor.right - monitor.left,
                                                             monitor.bottom - monitor.top)), "");
    EXPECT_TRUE(typedKeyReachesTheGame()) << "full screen";

    sendAltEnter(window_);
    GetWindowRect(window_, &outer);
    EXPECT_EQ(outer.left, before.left);
    EXPECT_EQ(outer.top, before.top);
    EXPECT_EQ(outer.right, before.right);
    EXPECT_EQ(outer.bottom, before.bottom);
    EXPECT_NE(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(differences(readClient(window_), fittedPicture(*picture, 1200, 800)), "");
    EXPECT_EQ(pollKey(), "") << "Alt+Enter is the mode switch, no key";
    EXPECT_TRUE(typedKeyReachesTheGame()) << "the window again";
}

// Wine on an X server without a window manager restores a maximised window when the X server's
// news of an earlier place arrives after the maximising (nothing there records the maximised
// state); the window just shown gets that news within some milliseconds, so it is left to settle.
void letTheShownWindowSettle(HWND window) {
    for (int wait = 0; wait < 10; ++wait) {
        Sleep(50);
        SendMessageA(window, WM_NULL, 0, 0);
    }
}

TEST_F(Win32Window, MaximisedWindowKeepsItsFrameFitsThePictureAndComesBackAfterFullScreen) {
    const std::unique_ptr<Image> picture = presentPattern();
    letTheShownWindowSettle(window_);
    SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(window_));
    EXPECT_NE(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0) << "maximising is not full screen";
    const Size maximised = clientSize(window_);
    EXPECT_GT(maximised.width, width);
    EXPECT_GT(maximised.height, height);
    EXPECT_EQ(differences(readClient(window_), fittedPicture(*picture, maximised.width, maximised.height)), "");

    sendAltEnter(window_);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, 0);
    sendAltEnter(window_);
    EXPECT_TRUE(IsZoomed(window_)) << "Alt+Enter back gives the maximised window";
    const Size again = clientSize(window_);
    EXPECT_EQ(again.width, maximised.width);
    EXPECT_EQ(again.height, maximised.height);
    EXPECT_EQ(differences(readClient(window_), fittedPicture(*picture, again.width, again.height)), "");

    SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    const Size restored = clientSize(window_);
    EXPECT_EQ(restored.width, width);
    EXPECT_EQ(restored.height, height);
    EXPECT_EQ(differences(readClient(window_), fittedPicture(*picture, width, height)), "");
    EXPECT_TRUE(typedKeyReachesTheGame());
}

}  // namespace
}  // namespace brask
