// SDL opened by its soname on first use (sdl_library.h says why), each function looked up by name.
#include <dlfcn.h>

#include "audio/sdl_library.h"

namespace brask::audio {
namespace {

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const SdlLibrary* open() {
    // Held for the whole run, never closed: SDL's threads and the drivers it loads live in it.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static SdlLibrary found;
    bool complete = true;
#define BRASK_SDL_FIND(name) complete = find(library, "SDL_" #name, found.name) && complete;
    BRASK_SDL_FUNCTIONS(BRASK_SDL_FIND)
#undef BRASK_SDL_FIND
    return complete ? &found : nullptr;  // an SDL without one of them is not one we can use
}

}  // namespace

const SdlLibrary* sdl() {
    static const SdlLibrary* const library = open();
    return library;
}

}  // namespace brask::audio
