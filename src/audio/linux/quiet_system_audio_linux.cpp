// ALSA writes its configuration errors straight to standard error through a handler it lets
// programs replace. SDL loads ALSA by its soname when it probes drivers; loading the same soname
// first gives the same library instance, so a silent handler set here is the one SDL's probe meets.
// The library stays loaded for the life of the process so that the handler is never reset.
// No ALSA on the machine: nothing to silence.
#include "audio/quiet_system_audio.h"

#include <dlfcn.h>

namespace brask::audio {
namespace {

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSystemAudioMessages() {
    static bool done = false;
    if (done) return;
    done = true;
    // Held for the whole run, never closed: the library keeps calling the handler set here.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) setHandler(ignoreAlsaError);
}

}  // namespace brask::audio
