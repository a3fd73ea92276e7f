// The browser: the game's loop runs on the page's only thread, so a wait must hand the thread back
// to the page. emscripten_sleep unwinds the game's stack (ASYNCIFY) and resumes it from a timer.
#include <emscripten.h>

#include "keyboard/pause.h"

namespace brask::detail {

void pause(int ms) { emscripten_sleep(static_cast<unsigned>(ms)); }

}  // namespace brask::detail
