// The browser's key translation as a table: KeyboardEvent's key and code and the Ctrl and Alt
// flags in, the key code out, with the key string the Linux build gives for the same key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/web/key_translate_web.h"

namespace brask {
namespace {

// Drives the browser's key translation through a table of key presses and checks both steps of the
// way to the game: translateKey turns a KeyDown into a key code, and toKeyString turns that code
// into the string the game reads. Code 0 goes with the empty string and means the press gives the
// game nothing. A second test asks keepsBrowserAction about the same kind of event, a separate
// question from the code: Tab gives the game code 9 and keeps the browser's action as well.
struct WebKeyCase {
    const char* what;
    // The character as UTF-8, or a name such as "ArrowUp". The bytes C3 A9 decode to 0xE9, which
    // is within Latin-1 and becomes the code; a character past 255 or a broken sequence gives 0.
    std::string key;
    // The physical key, needed where key alone cannot decide: "ArrowUp" from the key ArrowUp is
    // 257, but from Numpad8 it is 0.
    std::string code;
    // With Ctrl a letter keeps its low five bits, so z (0x7A) becomes 0x1A, 26, and a and A both
    // become 1. Some digits and signs have codes of their own, such as 3 giving 27, while 1 and
    // the arrows stay as they are.
    bool ctrl;
    // Alt leaves a letter unchanged, but takes Return away from the game.
    bool alt;
    KeyCode expected;
    // One byte for a code up to 255, and byte 255 with a second byte for the codes from 257 on.
    // Code 255 is therefore "\xff" alone, which differs from Up's "\xffH" by its length.
    std::string keyString;
};

TEST(TranslateWebKey, Table) {
    // The strings for F7 to F10 are written in two pieces because A to D are hex digits: "\xffA"
    // would be read as one escape with the value 0xFFA, not as byte 255 and a letter.
    const std::vector<WebKeyCase> cases = {
        {"Up", "ArrowUp", "ArrowUp", false, false, 257, "\xffH"},
        {"Down", "ArrowDown", "ArrowDown", false, false, 258, "\xffP"},
        {"Left", "ArrowLeft", "ArrowLeft", false, false, 259, "\xffK"},
        {"Right", "ArrowRight", "ArrowRight", false, false, 260, "\xffM"},
        {"Ctrl+Up keeps its code", "ArrowUp", "ArrowUp", true, false, 257, "\xffH"},
        {"Insert", "Insert", "Insert", false, false, 261, "\xffR"},
        {"Delete gives its lookup byte", "Delete", "Delete", false, false, 127, "\x7f"},
        {"Home", "Home", "Home", false, false, 263, "\xffG"},
        {"End", "End", "End", false, false, 264, "\xffO"},
        {"Page Up", "PageUp", "PageUp", false, false, 265, "\xffI"},
        {"Page Down", "PageDown", "PageDown", false, false, 266, "\xffQ"},
        {"F1", "F1", "F1", false, false, 267, "\xff;"},
        {"F2", "F2", "F2", false, false, 268, "\xff<"},
        {"F3", "F3", "F3", false, false, 269, "\xff="},
        {"F4", "F4", "F4", false, false, 270, "\xff>"},
        {"F5", "F5", "F5", false, false, 271, "\xff?"},
        {"F6", "F6", "F6", false, false, 272, "\xff@"},
        {"F7", "F7", "F7", false, false, 273, "\xff" "A"},
        {"F8", "F8", "F8", false, false, 274, "\xff" "B"},
        {"F9", "F9", "F9", false, false, 275, "\xff" "C"},
        {"F10", "F10", "F10", false, false, 276, "\xff" "D"},
        {"F11 is the browser's", "F11", "F11", false, false, 0, ""},
        {"F12 is the browser's", "F12", "F12", false, false, 0, ""},
        {"Escape", "Escape", "Escape", false, false, 27, "\x1b"},
        {"Return", "Enter", "Enter", false, false, 13, "\r"},
        {"keypad Enter", "Enter", "NumpadEnter", false, false, 13, "\r"},
        {"Alt+Return is the page's full screen", "Enter", "Enter", false, true, 0, ""},
        {"Backspace", "Backspace", "Backspace", false, false, 8, "\b"},
        {"Tab", "Tab", "Tab", false, false, 9, "\t"},
        {"a", "a", "KeyA", false, false, 'a', "a"},
        {"Shift+a", "A", "KeyA", false, false, 'A', "A"},
        {"Ctrl+a", "a", "KeyA", true, false, 1, "\x01"},
        {"Ctrl+Shift+a", "A", "KeyA", true, false, 1, "\x01"},
        {"Ctrl+z", "z", "KeyZ", true, false, 26, "\x1a"},
        {"Ctrl+[", "[", "BracketLeft", true, false, 27, "\x1b"},
        {"Ctrl+space is byte 0: nothing", " ", "Space", true, false, 0, ""},
        {"Ctrl+2 is byte 0: nothing", "2", "Digit2", true, false, 0, ""},
        {"Ctrl+3", "3", "Digit3", true, false, 27, "\x1b"},
        {"Ctrl+8", "8", "Digit8", true, false, 127, "\x7f"},
        {"Ctrl+/", "/", "Slash", true, false, 31, "\x1f"},
        {"Ctrl+1 unchanged", "1", "Digit1", true, false, '1', "1"},
        {"Alt+a as Xlib gives it", "a", "KeyA", false, true, 'a', "a"},
        {"space", " ", "Space", false, false, ' ', " "},
        {"Shift+1 (US)", "!", "Digit1", false, false, '!', "!"},
        {"digit", "7", "Digit7", false, false, '7', "7"},
        {"keypad digit (Num Lock on)", "7", "Numpad7", false, false, '7', "7"},
        {"Latin-1 character", "\xc3\xa9", "KeyE", false, false, 0xE9, "\xe9"},
        {"y diaeresis is byte 255, a character", "\xc3\xbf", "KeyY", false, false, 255, "\xff"},
        {"past Latin-1: nothing", "\xe2\x82\xac", "KeyE", false, false, 0, ""},
        {"four-byte character: nothing", "\xf0\x9f\x98\x80", "KeyE", false, false, 0, ""},
        {"keypad Up (Num Lock off)", "ArrowUp", "Numpad8", false, false, 0, ""},
        {"keypad Delete (Num Lock off)", "Delete", "NumpadDecimal", false, false, 0, ""},
        {"Shift alone", "Shift", "ShiftLeft", false, false, 0, ""},
        {"Control alone", "Control", "ControlLeft", true, false, 0, ""},
        {"Alt alone", "Alt", "AltLeft", false, true, 0, ""},
        {"Caps Lock alone", "CapsLock", "CapsLock", false, false, 0, ""},
        {"dead key", "Dead", "BracketLeft", false, false, 0, ""},
        {"Unidentified", "Unidentified", "", false, false, 0, ""},
        {"empty", "", "", false, false, 0, ""},
        {"broken UTF-8 (lone continuation)", "\x80", "", false, false, 0, ""},
        {"broken UTF-8 (cut sequence)", "\xc3", "", false, false, 0, ""},
        {"broken UTF-8 (bad continuation)", "\xc3(", "", false, false, 0, ""},
    };
    for (const WebKeyCase& c : cases) {
        // The order is key, code, Ctrl, Alt, as in the table's rows.
        const KeyCode code = webkeys::translateKey({c.key, c.code, c.ctrl, c.alt});
        EXPECT_EQ(code, c.expected) << c.what;
        // Takes the code just translated, not the expected one, so the string is checked over the
        // whole path from the browser's event.
        EXPECT_EQ(toKeyString(code), c.keyString) << c.what;
    }
}

// Only Tab keeps the browser's action (the focus moves on); every other key the game takes is the
// game's alone.
TEST(TranslateWebKey, TabAloneKeepsTheBrowsersAction) {
    const struct {
        webkeys::KeyDown event;
        bool kept;
    } cases[] = {
        {{"Tab", "Tab", false, false}, true},
        {{"Tab", "Tab", true, false}, false},  // Ctrl+Tab: the browser's own tab switch, never seen
        {{"Tab", "Tab", false, true}, false},
        {{"ArrowUp", "ArrowUp", false, false}, false},
        {{"Enter", "Enter", false, false}, false},
        {{" ", "Space", false, false}, false},
        {{"t", "KeyT", false, false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(webkeys::keepsBrowserAction(c.event), c.kept) << c.event.key;
}

}  // namespace
}  // namespace brask
