// The SDL functions the desktop's gamepads use, and nothing else of SDL's. As the audio layer's
// (audio/sdl_library.h): on Linux opened by name on first use, so that SDL's many libraries stay
// out of the program's start; elsewhere linked.
//
// sdlPads() gives the functions, or nullptr where the library cannot be opened or lacks one of them:
// the game then has no gamepads. Any thread; the first call opens the library for the whole run.
#pragma once

#include <SDL.h>

namespace brask::pads {

#define BRASK_SDL_PAD_FUNCTIONS(X)                                                                  \
    X(InitSubSystem) X(QuitSubSystem) X(SetHint) X(NumJoysticks) X(IsGameController)                \
    X(JoystickGetDeviceInstanceID) X(GameControllerOpen) X(GameControllerClose)                     \
    X(GameControllerGetAttached) X(GameControllerGetJoystick) X(JoystickInstanceID)                 \
    X(GameControllerUpdate) X(GameControllerGetButton) X(GameControllerGetAxis)                     \
    X(GameControllerEventState) X(JoystickEventState)

struct SdlPadLibrary {
#define BRASK_SDL_PAD_FIELD(name) decltype(&SDL_##name) name = nullptr;
    BRASK_SDL_PAD_FUNCTIONS(BRASK_SDL_PAD_FIELD)
#undef BRASK_SDL_PAD_FIELD
};

const SdlPadLibrary* sdlPads();

}  // namespace brask::pads
