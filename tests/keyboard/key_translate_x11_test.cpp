// X11 key translation as a table: what XLookupString gave and the unshifted keysym go in, the
// key code comes out; the key string of that code is checked too.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/x11/key_translate_x11.h"

namespace brask {
namespace {

// One row feeds translateX11Key with `lookup` and `keysym`; `code` is the exact result wanted, and
// `keyString` is what toKeyString must make of it. `what` only names the row in a failure message.
struct TranslateCase {
    const char* what;
    // A string rather than a single character, because the number of bytes decides the path:
    // exactly one byte is the character itself, none or two fall back to the keysym. A lone zero
    // byte has length 1 and so differs from empty.
    std::string lookup;
    unsigned long keysym;
    // 0 stands for nothing to post, and its key string is empty.
    KeyCode code;
    std::string keyString;
};

// Lookup bytes must come out as unsigned values: 0xE9 gives 233, not a negative code. The extended
// keys number from 257, so F1 gives 267, which toKeyString turns into byte 255 and ";".
TEST(TranslateX11Key, Table) {
    const std::vector<TranslateCase> cases = {
        {"Up", "", XK_Up, 257, "\xffH"},
        {"Down", "", XK_Down, 258, "\xffP"},
        {"Left", "", XK_Left, 259, "\xffK"},
        {"Right", "", XK_Right, 260, "\xffM"},
        {"Insert", "", XK_Insert, 261, "\xffR"},
        {"Delete without a lookup byte", "", XK_Delete, 262, "\xffS"},
        {"Home", "", XK_Home, 263, "\xffG"},
        {"End", "", XK_End, 264, "\xffO"},
        {"Page Up", "", XK_Prior, 265, "\xffI"},
        {"Page Down", "", XK_Next, 266, "\xffQ"},
        {"F1", "", XK_F1, 267, "\xff;"},
        {"F2", "", XK_F2, 268, "\xff<"},
        {"F3", "", XK_F3, 269, "\xff="},
        {"F4", "", XK_F4, 270, "\xff>"},
        {"F5", "", XK_F5, 271, "\xff?"},
        {"F6", "", XK_F6, 272, "\xff@"},
        {"F7", "", XK_F7, 273, "\xff" "A"},
        {"F8", "", XK_F8, 274, "\xff" "B"},
        {"F9", "", XK_F9, 275, "\xff" "C"},
        {"F10", "", XK_F10, 276, "\xff" "D"},
        {"Escape", "\x1b", XK_Escape, 27, "\x1b"},
        {"Return", "\r", XK_Return, 13, "\r"},
        {"keypad Enter", "\r", XK_KP_Enter, 13, "\r"},
        {"BackSpace", "\b", XK_BackSpace, 8, "\b"},
        {"Tab", "\t", XK_Tab, 9, "\t"},
        {"Delete with its lookup byte", "\x7f", XK_Delete, 127, "\x7f"},
        {"a", "a", XK_a, 'a', "a"},
        {"Shift+a", "A", XK_a, 'A', "A"},
        {"Ctrl+a", "\x01", XK_a, 1, "\x01"},
        {"Shift+1 (US)", "!", XK_1, '!', "!"},
        {"Latin-1 byte", "\xe9", XK_eacute, 0xE9, "\xe9"},
        {"byte 255 is a character", "\xff", XK_ydiaeresis, 255, "\xff"},
        {"lookup byte 0 posts nothing", std::string(1, '\0'), XK_at, 0, ""},
        {"a lookup byte wins over the table", "x", XK_Up, 'x', "x"},
        {"two lookup bytes fall back to the keysym", "ab", XK_F1, 267, "\xff;"},
        {"two lookup bytes and no table key", "ab", XK_a, 0, ""},
        {"F11", "", XK_F11, 0, ""},
        {"F12", "", XK_F12, 0, ""},
        {"keypad Up (Num Lock off)", "", XK_KP_Up, 0, ""},
        {"Shift alone", "", XK_Shift_L, 0, ""},
        {"Alt alone", "", XK_Alt_L, 0, ""},
        {"Caps Lock alone", "", XK_Caps_Lock, 0, ""},
        {"no keysym", "", 0, 0, ""},
    };
    for (const TranslateCase& c : cases) {
        KeyCode code = translateX11Key(c.lookup, c.keysym);
        EXPECT_EQ(code, c.code) << c.what;
        // Built from the returned code, not the expected one, so the row runs both conversions in
        // sequence.
        EXPECT_EQ(toKeyString(code), c.keyString) << c.what;
    }
}

TEST(TranslateX11Key, NoKeyGivesTheQuitString) {
    // Modifiers never change an extended code here, so the quit string 255 "h" is unreachable:
    // check every keysym of the function-key and cursor blocks with every lookup length but 1.
    for (unsigned long keysym = 0xFF00; keysym <= 0xFFFF; ++keysym) {
        // A lookup of length 1 is left out because that byte itself becomes the code, giving a
        // string of at most one byte, while the quit string has two. Two lookups over 256 keysyms
        // make 512 checks.
        for (const std::string& lookup : {std::string(), std::string("ab")}) {
            EXPECT_NE(toKeyString(translateX11Key(lookup, keysym)), "\xffh") << std::hex << keysym;
        }
    }
}

}  // namespace
}  // namespace brask
