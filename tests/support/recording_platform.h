// A stand-in for the display, keyboard and audio operations that the game's logic calls: it
// records every call as one line of text and feeds scripted keys, so the game's cycle runs in a
// test without a window. Single-threaded, like the game.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "display/display.h"
#include "keyboard/keyboard.h"

namespace brask::test {

// Thrown by waitKey / pollKey when the script has no more keys, to leave the endless cycle.
struct ScriptEnded {};

struct Recording {
    std::vector<std::string> calls;  // e.g. "fillBox 5 5 13 13 0x80000000"
    std::deque<KeyString> keys;      // what the keyboard delivers, in order; "" = one empty poll
    int idlePollsBeforeEnd = 3;      // empty polls after the last key before ScriptEnded
    std::string gameDir;             // executablePath() answers gameDir + "/brask"
    int openScreenResult = 0;
    // Keys that arrive while the program runs: right after the call `pressAfter` is recorded,
    // `pressed` joins the end of `keys`, as a key typed at that moment reaches the key queue.
    std::string pressAfter;
    std::vector<KeyString> pressed;
};

// Clears the record and points the game at `gameDir`.
Recording& resetRecording(const std::string& gameDir);
Recording& recording();

// Paths in the record have the game directory replaced by "$DIR".
std::string relativeToGame(const std::string& path);

}  // namespace brask::test
