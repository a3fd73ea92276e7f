// The SDL functions the gamepads use, as linked into the program.
#include "keyboard/sdl/gamepad_sdl_library.h"

namespace brask::pads {

const SdlPadLibrary* sdlPads() {
    static const SdlPadLibrary linked = [] {
        SdlPadLibrary functions;
#define BRASK_SDL_PAD_LINKED(name) functions.name = &SDL_##name;
        BRASK_SDL_PAD_FUNCTIONS(BRASK_SDL_PAD_LINKED)
#undef BRASK_SDL_PAD_LINKED
        return functions;
    }();
    return &linked;
}

}  // namespace brask::pads
