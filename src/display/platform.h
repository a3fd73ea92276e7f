// The seam between the portable screen (screen.cpp) and the window system. Exactly one
// implementation is linked, chosen by CMake: x11/ for Linux, win32/ for Windows, headless/ for
// tests that check pixels without a window. Nothing outside src/display includes this header.
#pragma once

#include <mutex>
#include <string>

#include "display/display.h"

namespace brask::detail {

// --- provided by the portable screen, for the platform layer -------------------------------

// The display lock. It guards the shown page's rows while they are presented, the changed-row
// flags and the window-system connection. The game's thread holds it for a whole frame
// (lockScreen .. last unlockScreen); the platform's event thread takes it for each batch of
// window events. Recursive so that the game's thread can nest drawing inside a frame.
std::recursive_mutex& displayLock();

// Page 0, the page that is drawn on and shown, or null when no screen is open. Read or write it
// with the display lock held (lockScreen, or a scoped lock on displayLock()).
Image* screenPage();

// The flags openScreen was given (alphaPrimitives decides blending), 0 when no screen is open.
int screenFlags();

// Marks every row changed and presents them (exposure, refocus, mode switch). Display lock held.
void redrawAllRows();

// --- provided by the platform layer ---------------------------------------------------------

// Opens the window (full screen when asked and possible, else a centred window) and starts the
// platform's event handling. Returns false with a one-line reason when no window can be had.
// Called on the game's thread with the display lock held.
bool platformOpen(int width, int height, bool wantFullScreen, const std::string& title,
                  std::string& whyNot);

// Copies rows firstRow..lastRow (inclusive) of the shown page to the window. Called with the
// display lock held, from whichever thread holds it.
void platformPresent(int firstRow, int lastRow);

// Makes the pointer invisible over the window. Display lock held.
void platformHidePointer();

// Stops event handling, leaves full screen (giving the keyboard back) and removes the
// window. Called on the game's thread WITHOUT the display lock, so the event thread can finish.
void platformClose();

}  // namespace brask::detail
