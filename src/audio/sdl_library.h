// The SDL functions the audio layer calls, and nothing else of SDL's.
//
// On Linux the library is opened when audio starts, not when the program does. Debian's SDL brings
// some 35 libraries (sound servers, Wayland, D-Bus, codecs); linked to the program, they would all
// be loaded before main, about 10 ms of every start ahead of the title picture. Elsewhere the
// functions are linked as usual.
//
// sdl() gives the functions, or nullptr where the library cannot be opened: the game then has no
// sound, as on a machine without a sound card. Any thread may call it; the first call opens the
// library, which stays loaded until the program ends.
#pragma once

#include <SDL.h>

namespace brask::audio {

// Every function the layer calls, named once: the table's fields, the linked table and the look-up
// by name all follow this list.
#define BRASK_SDL_FUNCTIONS(X)                                                                    \
    X(InitSubSystem) X(QuitSubSystem) X(SetHint) X(LogGetOutputFunction) X(LogSetOutputFunction) \
    X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice)                                   \
    X(NewAudioStream) X(FreeAudioStream) X(AudioStreamPut) X(AudioStreamGet)                     \
    X(AudioStreamAvailable) X(AudioStreamFlush)                                                  \
    X(CreateSemaphore) X(DestroySemaphore) X(SemPost) X(SemWait) X(SemWaitTimeout)

// SDL_Name as the field Name.
struct SdlLibrary {
#define BRASK_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
    BRASK_SDL_FUNCTIONS(BRASK_SDL_FIELD)
#undef BRASK_SDL_FIELD
};

const SdlLibrary* sdl();

}  // namespace brask::audio
