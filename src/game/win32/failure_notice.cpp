// Windows: a windowed program has no console, so the failure line would be read by nobody. A
// message box, the system's own form for it, shows it; it waits until the player dismisses it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "game.h"

namespace brask {

void showFailureNotice(const std::string& line) {
    // No owner window: the game's may be gone or covering the monitor, so the box comes topmost.
    MessageBoxA(nullptr, line.c_str(), "brask", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace brask
