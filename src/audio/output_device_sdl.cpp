#include "output_device.h"

#include <SDL.h>

#include "pcm.h"
#include "quiet_system_audio.h"

namespace brask::audio {
namespace {

constexpr Uint16 kBufferFrames = 1024;  // 23 ms: short enough for sound effects, long enough
                                        // that a busy machine does not starve the device

// SDL writes its audio messages (for instance the disk driver's warnings) through its log, which
// goes to standard error by default. Audio messages are dropped; any other category still reaches
// whatever output was installed before.
SDL_LogOutputFunction previousLogOutput = nullptr;
void* previousLogUser = nullptr;

void dropAudioMessages(void*, int category, SDL_LogPriority priority, const char* message) {
    if (category == SDL_LOG_CATEGORY_AUDIO) return;
    if (previousLogOutput != nullptr) previousLogOutput(previousLogUser, category, priority, message);
}

void quietSdlLog() {
    SDL_LogGetOutputFunction(&previousLogOutput, &previousLogUser);
    SDL_LogSetOutputFunction(dropAudioMessages, nullptr);
}

void restoreSdlLog() { SDL_LogSetOutputFunction(previousLogOutput, previousLogUser); }

}  // namespace

std::unique_ptr<OutputDevice> OutputDevice::open(RenderFunction render, void* user) {
    quietSystemAudioMessages();
    quietSdlLog();
    // SDL's event subsystem, which the audio one starts, would otherwise replace the SIGINT and
    // SIGTERM dispositions with handlers that turn them into quit events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        restoreSdlLog();
        return nullptr;
    }
    std::unique_ptr<OutputDevice> device(new OutputDevice(render, user));
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = fill;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: where the card differs, SDL converts behind the callback.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        restoreSdlLog();
        return nullptr;
    }
    return device;
}

OutputDevice::~OutputDevice() {
    SDL_CloseAudioDevice(device_);  // waits for a running callback, then stops the device thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    restoreSdlLog();
}

void OutputDevice::start() { SDL_PauseAudioDevice(device_, 0); }

void OutputDevice::fill(void* self, std::uint8_t* bytes, int length) {
    auto* device = static_cast<OutputDevice*>(self);
    device->render_(device->user_, reinterpret_cast<std::int16_t*>(bytes),
                    static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t)));
}

}  // namespace brask::audio
