// SDL opened by its soname on first use (gamepad_sdl_library.h says why). The audio layer opens the
// same library; the loader hands both the one copy.
#include <dlfcn.h>

#include "keyboard/sdl/gamepad_sdl_library.h"

namespace brask::pads {
namespace {

const SdlPadLibrary* open() {
    // Held for the whole run, never closed: SDL's threads live in it.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static SdlPadLibrary found;
    bool complete = true;
#define BRASK_SDL_PAD_FIND(name)                                                    \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "SDL_" #name)); \
    complete = complete && found.name != nullptr;
    BRASK_SDL_PAD_FUNCTIONS(BRASK_SDL_PAD_FIND)
#undef BRASK_SDL_PAD_FIND
    return complete ? &found : nullptr;
}

}  // namespace

const SdlPadLibrary* sdlPads() {
    static const SdlPadLibrary* const library = open();
    return library;
}

}  // namespace brask::pads
