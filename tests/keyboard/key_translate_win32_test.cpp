// Windows key translation as tables of plain message values: scan code, extended-key flag,
// modifiers and the characters ToAscii and MapVirtualKeyA gave, in; the key string out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/win32/key_translate_win32.h"

namespace brask {
namespace {

using win32keys::KeyDown;

enum Mods { none = 0, shift = 1, ctrl = 2, alt = 4 };

struct KeyDownCase {
    const char* what;
    unsigned scanCode;
    bool extendedKey;
    int mods;
    std::uint8_t character;
    std::uint8_t unshifted;
    std::string keyString;  // empty: nothing is posted from WM_KEYDOWN
};

KeyDown keyDown(const KeyDownCase& c) {
    KeyDown k;
    k.scanCode = c.scanCode;
    k.extendedKey = c.extendedKey;
    k.shift = (c.mods & shift) != 0;
    k.ctrl = (c.mods & ctrl) != 0;
    k.alt = (c.mods & alt) != 0;
    k.character = c.character;
    k.unshiftedCharacter = c.unshifted;
    return k;
}

std::string keyStringOf(std::uint8_t code) {
    return code == 0 ? std::string() : toKeyString(win32keys::extendedKeyCode(code));
}

TEST(TranslateWin32Key, KeyDownTable) {
    const std::vector<KeyDownCase> cases = {
        // The cursor block (extended-key flag): plain and Shift alike, Ctrl and Alt their own codes.
        {"Up", 72, true, none, 0, 0, "\xffH"},
        {"Down", 80, true, none, 0, 0, "\xffP"},
        {"Left", 75, true, none, 0, 0, "\xffK"},
        {"Right", 77, true, none, 0, 0, "\xffM"},
        {"Shift+Up", 72, true, shift, 0, 0, "\xffH"},
        {"Ctrl+Up", 72, true, ctrl, 0, 0, "\xff\x8d"},
        {"Ctrl+Down", 80, true, ctrl, 0, 0, "\xff\x91"},
        {"Ctrl+Left", 75, true, ctrl, 0, 0, "\xffs"},
        {"Ctrl+Right", 77, true, ctrl, 0, 0, "\xfft"},
        {"Ctrl+Alt+Up: Alt comes first", 72, true, ctrl | alt, 0, 0, "\xff\x98"},
        {"Home", 71, true, none, 0, 0, "\xffG"},
        {"End", 79, true, none, 0, 0, "\xffO"},
        {"Page Up", 73, true, none, 0, 0, "\xffI"},
        {"Page Down", 81, true, none, 0, 0, "\xffQ"},
        {"Insert", 82, true, none, 0, 0, "\xffR"},
        {"Delete", 83, true, none, 0, 0, "\xffS"},
        {"Ctrl+Delete", 83, true, ctrl, 0, 0, "\xff\x93"},
        {"keypad / types its character", 53, true, none, '/', '/', ""},
        {"Ctrl+keypad / without a character", 53, true, ctrl, 0, '/', "\xff\x95"},
        {"right Ctrl alone: not in the cursor block", 29, true, ctrl, 0, 0, ""},
        {"a Windows key: not in the cursor block", 91, true, none, 0, 0, ""},
        // The keypad with Num Lock off: the cursor codes; with Num Lock on, its digits.
        {"keypad 8, Num Lock off", 72, false, none, 0, 0, "\xffH"},
        {"keypad 2, Num Lock off", 80, false, none, 0, 0, "\xffP"},
        {"keypad 5, Num Lock off", 76, false, none, 0, 0, "\xffL"},
        {"Ctrl+keypad 5", 76, false, ctrl, 0, 0, "\xff\x8f"},
        {"keypad 8, Num Lock on", 72, false, none, '8', '8', ""},
        {"Shift+keypad 8: the digit", 72, false, shift, '8', '8', ""},
        // Function keys in their four columns.
        {"F1", 59, false, none, 0, 0, "\xff;"},
        {"F9", 67, false, none, 0, 0, "\xff" "C"},
        {"F10 (as WM_KEYDOWN)", 68, false, none, 0, 0, "\xff" "D"},
        {"Shift+F1", 59, false, shift, 0, 0, "\xffT"},
        {"Ctrl+F1", 59, false, ctrl, 0, 0, "\xff^"},
        {"Ctrl+Alt+F1: the quit string", 59, false, ctrl | alt, 0, 0, "\xffh"},
        {"Ctrl+Alt+F4", 62, false, ctrl | alt, 0, 0, "\xffk"},
        {"F11", 87, false, none, 0, 0, "\xff\x85"},
        {"F12", 88, false, none, 0, 0, "\xff\x86"},
        {"Alt+F12", 88, false, ctrl | alt, 0, 0, "\xff\x8c"},
        // Characters come with WM_CHAR, never from here.
        {"a", 30, false, none, 'a', 'A', ""},
        {"Shift+a", 30, false, shift, 'A', 'A', ""},
        {"Ctrl+a gives byte 1 through WM_CHAR", 30, false, ctrl, 1, 'A', ""},
        {"Escape", 1, false, none, 27, 27, ""},
        {"Enter", 28, false, none, 13, 13, ""},
        {"Backspace", 14, false, none, 8, 8, ""},
        {"Tab", 15, false, none, 9, 9, ""},
        {"Shift+Tab", 15, false, shift, 9, 9, "\xff\x0f"},
        {"Ctrl+Tab typing nothing", 15, false, ctrl, 0, 9, ""},
        {"Ctrl+Tab typing a tab", 15, false, ctrl, 9, 9, "\xff\x94"},
        {"space", 57, false, none, ' ', ' ', ""},
        {"Ctrl+space: no entry at all", 57, false, ctrl, ' ', ' ', ""},
        // Ctrl+Alt+letter: its Alt code only while the layout still types that letter.
        {"Ctrl+Alt+q typing q", 16, false, ctrl | alt, 'q', 'Q', "\xff\x10"},
        {"Ctrl+Alt+q typing @ (AltGr layouts)", 16, false, ctrl | alt, '@', 'Q', ""},
        {"Ctrl+Alt+q typing nothing", 16, false, ctrl | alt, 0, 'Q', ""},
        {"Ctrl+Alt+backslash: no Alt entry", 43, false, ctrl | alt, '\\', '\\', ""},
        {"Ctrl+2 typing 2", 3, false, ctrl, '2', '2', "\xff\x03"},
        // Shift, Ctrl, Alt, Caps Lock and Num Lock alone, and scan codes past the table.
        {"Shift alone", 42, false, shift, 0, 0, ""},
        {"Ctrl alone", 29, false, ctrl, 0, 0, ""},
        {"Caps Lock", 58, false, none, 0, 0, ""},
        {"Num Lock", 69, true, none, 0, 0, ""},
        {"scan code 89", 89, false, none, 0, 0, ""},
        {"scan code 255", 255, false, ctrl, 0, 0, ""},
    };
    for (const KeyDownCase& c : cases) {
        EXPECT_EQ(keyStringOf(win32keys::extendedCode(keyDown(c))), c.keyString) << c.what;
    }
}

TEST(TranslateWin32Key, CodesAndMessageFields) {
    EXPECT_EQ(win32keys::windowCloseCode, 107 * 256 + 255);
    EXPECT_EQ(toKeyString(win32keys::windowCloseCode), "\xffk");
    EXPECT_EQ(toKeyString(win32keys::characterCode(0)), "");
    EXPECT_EQ(toKeyString(win32keys::characterCode(0x81)), "\x81");
    EXPECT_TRUE(win32keys::characterCodeAccepted(255));
    EXPECT_FALSE(win32keys::characterCodeAccepted(256));
    // A held key with a repeat count of 3, scan code 0x48, extended: lParam 0x01480003.
    const std::intptr_t lParam = 0x01480003;
    EXPECT_EQ(win32keys::repeatCount(lParam), 3);
    EXPECT_EQ(win32keys::scanCodeOf(lParam), 0x48u);
    EXPECT_TRUE(win32keys::extendedKeyOf(lParam));
    EXPECT_FALSE(win32keys::extendedKeyOf(0x00480001));
}

TEST(TranslateWin32Key, SystemKeysKeptFromTheSystem) {
    // Alt+F4's code keeps the window open; F10 and Alt alone do not open the system menu.
    EXPECT_FALSE(win32keys::passSysKeyToSystem(0x73, 'k'));
    EXPECT_FALSE(win32keys::passSysKeyToSystem(win32keys::virtualKeyF10, 0));
    EXPECT_FALSE(win32keys::passSysKeyToSystem(win32keys::virtualKeyAlt, 0));
    EXPECT_TRUE(win32keys::passSysKeyToSystem('X', 45));
    EXPECT_TRUE(win32keys::passSysKeyToSystem(win32keys::virtualKeyReturn, 0));
}

TEST(TranslateWin32Key, OnlyCtrlAltF1GivesTheQuitString) {
    // Every scan code, flag, modifier set and character: only F1 with Alt (reached from WM_KEYDOWN
    // only with Ctrl too) gives 255 "h", never a key of the cursor-block path.
    for (unsigned scan = 0; scan <= 255; ++scan) {
        for (int mods = 0; mods < 8; ++mods) {
            for (bool extended : {false, true}) {
                for (std::uint8_t ch : {std::uint8_t{0}, std::uint8_t{'h'}, std::uint8_t{'H'}}) {
                    const KeyDownCase c{"", scan, extended, mods, ch, ch, ""};
                    const bool quit = keyStringOf(win32keys::extendedCode(keyDown(c))) == "\xffh";
                    const bool cursorBlockPath = extended && ch == 0;
                    EXPECT_EQ(quit, scan == 59 && (mods & alt) != 0 && !cursorBlockPath)
                        << "scan " << scan << " mods " << mods << " extended " << extended;
                }
            }
        }
    }
}

}  // namespace
}  // namespace brask
