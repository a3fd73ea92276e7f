// Keyboard messages to key codes: the system calls that gather what the pure translation
// (key_translate_win32.cpp) needs, and the posting.
#include "keyboard/win32/key_messages_win32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "keyboard/win32/key_translate_win32.h"

namespace brask::win32keys {
namespace {

constexpr UINT codePage437 = 437;

void postRepeated(KeyCode code, int count) {
    for (int i = 0; i < count; ++i) postKey(code);
}

// The system's ANSI character as a code page 437 byte; characters 437 lacks become its '?'.
std::uint8_t toCodePage437(std::uint8_t ansi) {
    const char in = static_cast<char>(ansi);
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &wide, 1) != 1) return ansi;
    char out[4] = {};
    if (WideCharToMultiByte(codePage437, 0, &wide, 1, out, sizeof out, nullptr, nullptr) < 1) return ansi;
    return static_cast<std::uint8_t>(out[0]);
}

bool held(const BYTE* state, int virtualKey) { return (state[virtualKey] & 0x80) != 0; }

// The key's character as ToAscii gives it with the current keyboard state; none for a dead key
// (MapVirtualKeyA marks those with the top bit) or when ToAscii gives other than one byte.
std::uint8_t currentCharacter(UINT virtualKey, UINT scanCode, const BYTE* state) {
    if ((MapVirtualKeyA(virtualKey, MAPVK_VK_TO_CHAR) & 0x80000000u) != 0) return 0;
    WORD chars[2] = {};
    return ToAscii(virtualKey, scanCode, state, chars, 0) == 1 ? static_cast<std::uint8_t>(chars[0] & 0xFF) : 0;
}

KeyDown describeKeyDown(WPARAM wParam, LPARAM lParam) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    const auto virtualKey = static_cast<UINT>(wParam);
    KeyDown key;
    key.scanCode = scanCodeOf(lParam);
    key.extendedKey = extendedKeyOf(lParam);
    key.alt = held(state, VK_MENU) || held(state, VK_LMENU) || held(state, VK_RMENU);
    key.ctrl = held(state, VK_CONTROL) || held(state, VK_LCONTROL) || held(state, VK_RCONTROL);
    key.shift = held(state, VK_SHIFT) || held(state, VK_LSHIFT) || held(state, VK_RSHIFT);
    key.character = currentCharacter(virtualKey, key.scanCode, state);
    key.unshiftedCharacter = static_cast<std::uint8_t>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_CHAR) & 0xFF);
    return key;
}

}  // namespace

bool isAltEnter(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    const bool altHeld = ((lParam >> 29) & 1) != 0;  // the context code
    return message == WM_SYSKEYDOWN && wParam == virtualKeyReturn && altHeld;
}

bool handleKeyMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
        case WM_CHAR:
            if (characterCodeAccepted(wParam)) {
                postRepeated(characterCode(toCodePage437(static_cast<std::uint8_t>(wParam))), repeatCount(lParam));
            }
            return true;
        case WM_KEYDOWN:
            if (const std::uint8_t code = extendedCode(describeKeyDown(wParam, lParam)); code != 0) {
                postRepeated(extendedKeyCode(code), repeatCount(lParam));
            }
            return true;
        case WM_SYSKEYDOWN:
            return !passSysKeyToSystem(static_cast<unsigned>(wParam), extendedCode(describeKeyDown(wParam, lParam)));
        case WM_CLOSE:
            postKey(windowCloseCode);  // the window stays open
            return true;
        default:
            return false;
    }
}

}  // namespace brask::win32keys
