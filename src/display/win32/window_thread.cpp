// The window thread: it creates the window, owns it and runs its message loop, so that the
// window answers the system (painting, moving, the keys) whatever the game's thread is doing.
// It never takes the display lock; keys go to the key queue, which has its own.
#include <future>
#include <thread>

#include "keyboard/win32/key_messages_win32.h"
#include "display/platform.h"
#include "display/win32/win32_screen.h"

namespace brask::win32screen {

Screen& screen() {
    static Screen instance;
    return instance;
}

namespace {

constexpr char windowClassName[] = "BraskScreen";
constexpr UINT closeRequest = WM_APP + 1;  // platformClose's: destroy the window, end the loop

std::thread windowThread;

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    {
        Screen& s = screen();
        std::scoped_lock guard(s.frameLock);
        drawRows(dc, 0, s.height - 1, true);
    }
    EndPaint(window, &ps);
}

void fitAndRepaint(HWND window, int clientWidth, int clientHeight) {
    {
        Screen& s = screen();
        std::scoped_lock guard(s.frameLock);
        fitClientArea(clientWidth, clientHeight);
    }
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            paint(window);
            return 0;
        case WM_SIZE:
            // Resizing, maximising and the mode switches all come here; minimising keeps the fit.
            if (wParam != SIZE_MINIMIZED) fitAndRepaint(window, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painting covers the whole client area, bars included
        case WM_SETCURSOR:
            if (screen().pointerHidden && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_SYSKEYDOWN:
            if (win32keys::isAltEnter(message, wParam, lParam)) {
                switchMode();
                return 0;
            }
            if (win32keys::handleKeyMessage(message, wParam, lParam)) return 0;
            break;
        case WM_SYSCHAR:
            if (wParam == '\r') return 0;  // Alt+Enter was the mode switch: no beep for it
            break;
        case WM_CHAR:
        case WM_KEYDOWN:
        case WM_CLOSE:
            if (win32keys::handleKeyMessage(message, wParam, lParam)) return 0;
            break;
        case closeRequest:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // No class or own DC: the game's thread draws on the window while this one paints it, and each
    // needs a DC of its own (a window's own DC, shared by both, lost the game thread's drawing).
    windowClass.style = 0;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = windowClassName;
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Creates the window in the asked mode, full screen falling back to the window; reports the
// outcome before running the message loop until the window is destroyed.
void runWindow(bool wantFullScreen, std::promise<std::string> opened) {
    Screen& s = screen();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerWindowClass(instance)) {
        opened.set_value("RegisterClassEx failed, error " + std::to_string(GetLastError()));
        return;
    }
    s.window = CreateWindowExA(0, windowClassName, s.title.c_str(), windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               s.width, s.height, nullptr, nullptr, instance, nullptr);
    if (s.window == nullptr) {
        opened.set_value("CreateWindowEx failed, error " + std::to_string(GetLastError()));
        return;
    }
    if (!(wantFullScreen && enterFullScreen()) && !enterWindow()) {
        DestroyWindow(s.window);
        s.window = nullptr;
        opened.set_value("the window could not be placed");
        return;
    }
    SetForegroundWindow(s.window);
    SetFocus(s.window);
    opened.set_value({});
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void fitToWindow() {
    Screen& s = screen();
    RECT client{};
    if (s.window != nullptr && GetClientRect(s.window, &client)) {
        fitAndRepaint(s.window, client.right - client.left, client.bottom - client.top);
    }
}

}  // namespace brask::win32screen

namespace brask::detail {

bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title, std::string& whyNot) {
    win32screen::Screen& s = win32screen::screen();
    s.width = width;
    s.height = height;
    s.title = title;
    s.pointerHidden = false;
    s.fullScreen = false;
    s.haveWindowed = false;
    {
        std::scoped_lock guard(s.frameLock);
        s.fit = PictureFit{{0, 0, width, height}, 1, false};
        if (!win32screen::createSurface(s.frame, width, height)) {
            whyNot = "CreateDIBSection failed for a " + std::to_string(width) + " x " + std::to_string(height) + " frame";
            return false;
        }
    }
    std::promise<std::string> opened;
    std::future<std::string> outcome = opened.get_future();
    win32screen::windowThread = std::thread(win32screen::runWindow, wantFullScreen, std::move(opened));
    whyNot = outcome.get();
    if (whyNot.empty()) return true;
    win32screen::windowThread.join();
    std::scoped_lock guard(s.frameLock);
    win32screen::destroySurface(s.frame);
    return false;
}

void platformHidePointer() {
    win32screen::Screen& s = win32screen::screen();
    s.pointerHidden = true;
    // Takes effect under a pointer that is over the window already, without waiting for a move.
    POINT at{};
    if (s.window != nullptr && GetCursorPos(&at)) SetCursorPos(at.x, at.y);
}

void platformClose() {
    win32screen::Screen& s = win32screen::screen();
    if (s.window == nullptr) return;
    PostMessageA(s.window, win32screen::closeRequest, 0, 0);
    if (win32screen::windowThread.joinable()) win32screen::windowThread.join();
    std::scoped_lock guard(s.frameLock);
    s.window = nullptr;
    win32screen::destroySurface(s.scaled);
    win32screen::destroySurface(s.frame);
}

}  // namespace brask::detail
