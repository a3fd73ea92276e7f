// The SDL functions as linked into the program.
#include "audio/sdl_library.h"

namespace brask::audio {
namespace {

SdlLibrary linkedFunctions() {
    SdlLibrary linked;
#define BRASK_SDL_LINKED(name) linked.name = &SDL_##name;
    BRASK_SDL_FUNCTIONS(BRASK_SDL_LINKED)
#undef BRASK_SDL_LINKED
    return linked;
}

}  // namespace

const SdlLibrary* sdl() {
    static const SdlLibrary linked = linkedFunctions();
    return &linked;
}

}  // namespace brask::audio
