// The headless platform: a window that exists only in memory. What platformPresent sends to it lands in
// a "visible frame", so tests can check exactly what a real window would show, and when.
// Nothing is shown anywhere and no event thread runs. For tests and tools only.
#pragma once

#include <functional>
#include <string>

#include "display/display.h"

namespace brask::headless {

// What the window shows: a copy of every row presented so far (all four bytes of each pixel; a real
// window drops the alpha byte). Black (0xFF000000) from platformOpen on; empty before the first open.
// Kept after platformClose, so the last picture can still be looked at.
const Image& visibleFrame();
Colour visiblePixel(int x, int y);

// platformPresent calls, and rows they copied, since the last resetCounters (or program start).
int presentCount();
int presentedRows();
// The rows of the most recent platformPresent call; -1, -1 when none since resetCounters.
int lastPresentFirst();
int lastPresentLast();
void resetCounters();

// The state of the pretend window.
bool windowOpen();
bool pointerHidden();
bool fullScreenAsked();
const std::string& windowTitle();
int openCount();
int closeCount();
// Whether the display lock was free of every thread when platformClose was last called (it must be),
// and held when platformOpen was last called (it must be).
bool closedWithLockFree();
bool openedWithLockHeld();

// The next platformOpen fails with `reason` (once).
void failNextOpen(std::string reason);
// Called at the end of every platformClose (an empty function clears it).
void onClose(std::function<void()> hook);
// Whether platformPresent copies rows into the visible frame (on by default). Benchmarks turn it off to
// time the drawing alone; counters still count.
void setCopyOnPresent(bool copy);

}  // namespace brask::headless
