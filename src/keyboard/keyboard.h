// Keyboard and timing: key presses as key strings through a 16-slot key queue, and sleeps.
//
// pollKey, waitKey and sleepMs are called from the game's thread only; postKey from the
// platform's window-event thread. The queue has its own lock (posts and takes are atomic with
// respect to each other); it holds at most 15 codes and drops the oldest when full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brask {

// One key press: empty (no key waiting), one byte (a character), or byte 255 followed by a code
// byte (a key without a character, or the window-close request).
using KeyString = std::string;

// What the queue holds: 0 nothing; 1..255 a character byte; 256 window close (Linux); 257..276 an
// extended key by its position in extendedKeyLetters; c * 256 + 255 an extended key with code
// byte c (Windows).
using KeyCode = std::int32_t;

inline constexpr std::string_view extendedKeyLetters = "kHPKMRSGOIQ;<=>?@ABCD";
inline constexpr KeyCode windowCloseKeyCode = 256;

// Takes one key from the queue; empty when none is waiting. Never blocks.
KeyString pollKey();

// Blocks until a key is queued (polling every 20 ms), takes it and returns its code.
KeyCode waitKey();

// Sleeps `ms` milliseconds. -1: until a key arrives; >= 100: in 50 ms steps, returning early when
// a key arrives; 0..99: plainly. Never takes a key from the queue.
void sleepMs(std::int32_t ms);

// Queues one code (the window-event thread's side).
void postKey(KeyCode code);

// Takes the oldest code, or 0 when the queue is empty; clears keyArrived either way.
KeyCode takeKey();

// The key string of a code: 0 -> empty; 1..255 -> that byte; low byte 255 -> 255, code / 256;
// 256..276 -> 255, extendedKeyLetters[code - 256].
KeyString toKeyString(KeyCode code);

// Linux key translation, a pure function: `lookup` is what XLookupString gave (its byte count is
// lookup.size()), `unshiftedKeysym` the key's keysym at index 0. Returns the code to post, 0 for
// nothing. Defined with the X11 platform code.
KeyCode translateX11Key(std::string_view lookup, unsigned long unshiftedKeysym);

}  // namespace brask
