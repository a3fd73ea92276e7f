// The Windows key translation as pure functions over plain message values, so that tests call
// them on any platform. The window thread (key_messages_win32.cpp) gathers the values from the
// system (GetKeyboardState, ToAscii, MapVirtualKeyA, the code page conversion) and posts what
// comes out. Any thread may call these; they keep no state.
#pragma once

#include <cstdint>

#include "keyboard/key_post.h"

namespace brask::win32keys {

// What WM_KEYDOWN (or WM_SYSKEYDOWN) and the keyboard state say about one key press.
struct KeyDown {
    unsigned scanCode = 0;       // lParam bits 16..23
    bool extendedKey = false;    // lParam bit 24
    bool alt = false, ctrl = false, shift = false;  // either key of each pair held
    // The key's character with the current keyboard state: what ToAscii gave when it gave exactly
    // one byte and the key is no dead key; 0 for none.
    std::uint8_t character = 0;
    // The key's unshifted character as MapVirtualKeyA(MAPVK_VK_TO_CHAR) gives it; 0 for none.
    std::uint8_t unshiftedCharacter = 0;
};

// The extended code byte (the byte that follows 255 in the key string) a key press gives, or 0
// when it gives none (characters come with WM_CHAR instead).
std::uint8_t extendedCode(const KeyDown& key);

// The queue code of an extended code byte: c * 256 + 255.
constexpr KeyCode extendedKeyCode(std::uint8_t code) { return code * 256 + 255; }

// The window-close request: 255 followed by "k".
inline constexpr KeyCode windowCloseCode = extendedKeyCode('k');

// The code WM_CHAR posts for a character already converted to code page 437: the byte itself, 0
// included (the queue then yields an empty key string for it).
constexpr KeyCode characterCode(std::uint8_t cp437Byte) { return cp437Byte; }

// Whether WM_CHAR's character code is converted and posted at all: codes above 255 are ignored.
constexpr bool characterCodeAccepted(std::uintptr_t charCode) { return charCode <= 255; }

// The repeat count of a key message (lParam bits 0..15): how many times its code is posted.
constexpr int repeatCount(std::intptr_t lParam) { return static_cast<int>(lParam & 0xFFFF); }

// The key fields of lParam, for KeyDown.
constexpr unsigned scanCodeOf(std::intptr_t lParam) { return static_cast<unsigned>((lParam >> 16) & 0xFF); }
constexpr bool extendedKeyOf(std::intptr_t lParam) { return ((lParam >> 24) & 1) != 0; }

// Virtual-key codes the system-key rule names (the system's own values).
inline constexpr unsigned virtualKeyF10 = 0x79;
inline constexpr unsigned virtualKeyAlt = 0x12;     // VK_MENU
inline constexpr unsigned virtualKeyReturn = 0x0D;

// WM_SYSKEYDOWN posts nothing; the system's default handling still sees it, except for F10, the
// Alt key itself and any key whose code would be Alt+F4's (so Alt+F4 does not close the window).
bool passSysKeyToSystem(unsigned virtualKey, std::uint8_t code);

}  // namespace brask::win32keys
