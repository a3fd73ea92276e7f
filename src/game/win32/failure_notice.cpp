// Windows: a windowed program has no console, so the failure line would be read by nobody. A
// message box, the system's own form for it, shows it; it waits until the player dismisses it.
// A console program (a test program, a tool run from a prompt) has had the line on its standard
// output already, and a box there would only stop an unattended run.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "game/failure_notice.h"

namespace brask {
namespace {

// The subsystem the running program was linked for, read from its own image's headers.
bool isWindowedProgram() {
    const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    if (image == nullptr) return true;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return true;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return true;
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

}  // namespace

void showFailureNotice(const std::string& line) {
    if (!isWindowedProgram()) return;
    // No owner window: the game's may be gone or covering the monitor, so the box comes topmost.
    MessageBoxA(nullptr, line.c_str(), "brask", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace brask
