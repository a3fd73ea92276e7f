// libFuzzer entry for the Windows key translation: the plain values a window procedure gathers for
// one keyboard message, in, the codes the queue would get, out. The input is read as
//   byte 0      flags: bit 0 extended key, bit 1 Alt, bit 2 Ctrl, bit 3 Shift
//   byte 1, 2   the character ToAscii gave and the unshifted one MapVirtualKeyA gave
//   bytes 3..6  the scan code (any 32-bit value, although lParam carries only 8 bits of it)
//   bytes 7..14 lParam, bytes 15..22 wParam (missing bytes read as 0)
// Besides staying inside its tables, the translation must keep the rules its callers rely on:
// only F1 with Alt gives the quit string, Alt outranks Ctrl and Ctrl outranks Shift, a plain key
// with a character leaves it to WM_CHAR, and every code it gives has the game's key string form.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keyboard/key_post.h"
#include "keyboard/win32/key_translate_win32.h"

namespace {

namespace keys = brask::win32keys;

void require(bool condition) {
    if (!condition) std::abort();
}

// Reads a T from the input at `offset`; bytes past the input's end read as 0.
template <typename T>
T field(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    unsigned char bytes[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && offset + i < size; ++i) bytes[i] = data[offset + i];
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

keys::KeyDown withModifiers(keys::KeyDown key, bool alt, bool ctrl, bool shift) {
    key.alt = alt;
    key.ctrl = ctrl;
    key.shift = shift;
    return key;
}

void checkKeyDown(const keys::KeyDown& key) {
    const std::uint8_t code = keys::extendedCode(key);
    require(keys::extendedCode(key) == code);  // a pure function: the same answer every time

    if (code != 0) {
        const std::string expected = {'\xff', static_cast<char>(code)};
        require(brask::toKeyString(keys::extendedKeyCode(code)) == expected);
    }
    const bool cursorBlockPath = key.extendedKey && key.character == 0;
    const bool modified = key.alt || key.ctrl || key.shift;
    const unsigned f1 = 59, f12 = 88;
    if (code == 'h') require(key.scanCode == f1 && key.alt && !cursorBlockPath);
    if (!cursorBlockPath && !modified && key.character != 0) require(code == 0);
    if (!cursorBlockPath && key.scanCode > f12) require(code == 0);
    // A key whose modifiers or layout type another character than its own gives no extended code.
    if (!cursorBlockPath && code != 0) require(std::tolower(key.character) == std::tolower(key.unshiftedCharacter));
    if (cursorBlockPath) {
        keys::KeyDown otherUnshifted = key;
        otherUnshifted.unshiftedCharacter = static_cast<std::uint8_t>(key.unshiftedCharacter ^ 0x5A);
        require(keys::extendedCode(otherUnshifted) == code);
    }
    // Alt decides alone; without Alt, Ctrl decides alone.
    if (key.alt) {
        for (int mods = 0; mods < 4; ++mods) {
            require(keys::extendedCode(withModifiers(key, true, (mods & 1) != 0, (mods & 2) != 0)) == code);
        }
    } else if (key.ctrl) {
        require(keys::extendedCode(withModifiers(key, false, true, !key.shift)) == code);
    }
}

void checkMessageFields(std::intptr_t lParam, std::uintptr_t wParam) {
    const int repeat = keys::repeatCount(lParam);
    require(repeat >= 0 && repeat <= 0xFFFF);
    require(keys::scanCodeOf(lParam) == ((static_cast<std::uint64_t>(lParam) >> 16) & 0xFF));
    require(keys::extendedKeyOf(lParam) == (((static_cast<std::uint64_t>(lParam) >> 24) & 1) != 0));

    require(keys::characterCodeAccepted(wParam) == (wParam <= 255));
    if (keys::characterCodeAccepted(wParam)) {
        const brask::KeyString key = brask::toKeyString(keys::characterCode(static_cast<std::uint8_t>(wParam)));
        if (wParam == 0) {
            require(key.empty());
        } else {
            require(key.size() == 1 && static_cast<unsigned char>(key[0]) == wParam);
        }
    }

    const auto virtualKey = static_cast<unsigned>(wParam);
    for (std::uint8_t code : {std::uint8_t{0}, std::uint8_t{'k'}, static_cast<std::uint8_t>(lParam)}) {
        const bool kept = virtualKey == keys::virtualKeyF10 || virtualKey == keys::virtualKeyAlt || code == 'k';
        require(keys::passSysKeyToSystem(virtualKey, code) == !kept);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto flags = field<std::uint8_t>(data, size, 0);
    const auto lParam = field<std::intptr_t>(data, size, 7);
    const auto wParam = field<std::uintptr_t>(data, size, 15);

    keys::KeyDown key;
    key.extendedKey = (flags & 1) != 0;
    key.alt = (flags & 2) != 0;
    key.ctrl = (flags & 4) != 0;
    key.shift = (flags & 8) != 0;
    key.character = field<std::uint8_t>(data, size, 1);
    key.unshiftedCharacter = field<std::uint8_t>(data, size, 2);
    key.scanCode = field<std::uint32_t>(data, size, 3);
    checkKeyDown(key);

    // The same key as the window procedure describes it: the scan code and flag from lParam.
    keys::KeyDown fromMessage = key;
    fromMessage.scanCode = keys::scanCodeOf(lParam);
    fromMessage.extendedKey = keys::extendedKeyOf(lParam);
    checkKeyDown(fromMessage);

    checkMessageFields(lParam, wParam);
    return 0;
}
