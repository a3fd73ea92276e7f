// Keyboard and timing, the game's side: key presses as key strings from a 16-slot key queue, and
// sleeps. The window side that fills the queue is key_post.h.
//
// pollKey, waitKey and sleepMs are called from the game's thread only. The queue holds at most 15
// codes and drops the oldest when full.
#pragma once

#include <cstdint>
#include <string>

namespace brask {

// One key press: empty (no key waiting), one byte (a character), or byte 255 followed by a code
// byte (a key without a character, or the window-close request).
using KeyString = std::string;
// The first byte of a key string for a key without a character.
inline constexpr char extendedKeyPrefix = static_cast<char>(255);

// What the queue holds: 0 nothing; 1..255 a character byte; 256 window close (Linux); 257..276 an
// extended key by its position in extendedKeyLetters (key_post.h); c * 256 + 255 an extended key with
// code byte c (Windows).
using KeyCode = std::int32_t;

// Takes one key from the queue; empty when none is waiting. Never blocks.
KeyString pollKey();

// Blocks until a key is queued, takes it and returns its code the moment it is there.
KeyCode waitKey();

// Sleeps `ms` milliseconds, or less: a key posted since the last take ends the sleep at once.
// -1: until a key arrives. 1..99: the arrival is left for the next take, so the next short sleep
// ends at once too until the key is taken; -1 and >= 100 count it as seen. Never takes a key from
// the queue.
void sleepMs(std::int32_t ms);

// Gamepads post the keys they stand for (gamepad_map.h) into the same queue, from the moment
// startGamepads returns until stopGamepads: pads plugged in meanwhile are taken up, pads pulled
// out let go. Where the platform has no pads (no SDL, no game controller support) both do nothing.
// Called from the game's thread, once each, with the audio started (the desktop's pads share its
// SDL) and stopGamepads before the audio shuts down.
void startGamepads();
void stopGamepads();

}  // namespace brask
