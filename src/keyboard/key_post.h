// The window side of the key queue: what a platform's window-event code uses to post the codes its
// key translation (x11/, win32/) produced, and how codes become key strings.
//
// postKey is called from the platform's window-event thread, takeKey from the game's thread (and
// tests); the queue has its own lock, so posts and takes are atomic with respect to each other.
#pragma once

#include <string_view>

#include "keyboard/keyboard.h"

namespace brask {

inline constexpr std::string_view extendedKeyLetters = "kHPKMRSGOIQ;<=>?@ABCD";
inline constexpr KeyCode windowCloseKeyCode = 256;  // the Linux form; Windows posts 107 * 256 + 255

// Queues one code (the window-event thread's side). A full queue drops its oldest code.
void postKey(KeyCode code);

// Takes the oldest code, or 0 when the queue is empty; clears keyArrived either way.
KeyCode takeKey();

// The key string of a code: 0 -> empty; 1..255 -> that byte; low byte 255 -> 255, code / 256;
// 256..276 -> 255, extendedKeyLetters[code - 256].
KeyString toKeyString(KeyCode code);

}  // namespace brask
