// The browser's key translation, a pure function over the plain values of a KeyboardEvent, so that
// tests call it on any platform. It gives the codes the Linux build gives for the same keys: a key
// with a Latin-1 character gives that byte (Ctrl applied as Xlib applies it), Return, Backspace,
// Tab, Escape and Delete their control bytes, the cursor, editing and F1 to F10 keys their extended
// codes, and everything else nothing. Any thread; no state.
#pragma once

#include <string_view>

#include "keyboard/key_post.h"

namespace brask::webkeys {

// What a keydown event says: `key` (KeyboardEvent.key, UTF-8), `code` (KeyboardEvent.code, the
// physical key), and whether Ctrl and Alt were held.
struct KeyDown {
    std::string_view key;
    std::string_view code;
    bool ctrl = false;
    bool alt = false;
};

// The code to post, 0 for nothing. Alt+Return gives 0: the page keeps it for full screen.
KeyCode translateKey(const KeyDown& event);

// Whether the browser keeps its own action for a key the game takes too: Tab (with or without
// Shift) still moves the focus, so that the page's buttons can be reached from the keyboard, as a
// screen reader's user needs. No castle can ask for Tab (its spots name small letters).
bool keepsBrowserAction(const KeyDown& event);

}  // namespace brask::webkeys
