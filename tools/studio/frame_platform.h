// The studio module's screen (frame_platform.cpp): no window, only the frame last presented, which
// the live view reads. The page's thread only.
#pragma once

#include "display/display.h"

namespace brask::studio {

// Every row presented so far, as a window would show them; empty before the screen is open.
const Image& presentedFrame();

}  // namespace brask::studio
