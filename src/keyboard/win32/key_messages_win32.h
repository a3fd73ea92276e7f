// The window thread's keyboard messages: WM_CHAR, WM_KEYDOWN, WM_SYSKEYDOWN and WM_CLOSE become
// key codes in the queue. Called from the window procedure, on the window thread only.
#pragma once

#include <cstdint>

namespace brask::win32keys {

// Handles one message. Returns true when the message is the keyboard's and must not reach the
// system's default handling; false when the window procedure passes it on (or it is no key
// message at all). `wParam` and `lParam` are the message's own values.
bool handleKeyMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

// Whether a WM_SYSKEYDOWN is Alt+Enter, the switch between full screen and window.
bool isAltEnter(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace brask::win32keys
