#include "audio/output_device.h"

#include "audio/pcm.h"
#include "audio/quiet_system_audio.h"
#include "audio/sdl_library.h"

namespace brask::audio {
namespace {

constexpr Uint16 bufferFrames = 1024;  // 23 ms: short enough for sound effects, long enough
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
    sdl()->LogGetOutputFunction(&previousLogOutput, &previousLogUser);
    sdl()->LogSetOutputFunction(dropAudioMessages, nullptr);
}

void restoreSdlLog() { sdl()->LogSetOutputFunction(previousLogOutput, previousLogUser); }

}  // namespace

std::unique_ptr<OutputDevice> OutputDevice::open(RenderFunction render, void* user) {
    const SdlLibrary* library = sdl();
    if (library == nullptr) return nullptr;
    quietSystemAudioMessages();
    quietSdlLog();
    // SDL's event subsystem, which the audio one starts, would otherwise replace the SIGINT and
    // SIGTERM dispositions with handlers that turn them into quit events nobody reads.
    library->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (library->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        restoreSdlLog();
        return nullptr;
    }
    std::unique_ptr<OutputDevice> device(new OutputDevice(render, user));
    SDL_AudioSpec wanted{};
    wanted.freq = outputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = bufferFrames;
    wanted.callback = fill;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: where the card differs, SDL converts behind the callback.
    device->device_ = library->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->device_ == 0) {
        library->QuitSubSystem(SDL_INIT_AUDIO);
        restoreSdlLog();
        return nullptr;
    }
    return device;
}

OutputDevice::~OutputDevice() {
    sdl()->CloseAudioDevice(device_);  // waits for a running callback, then stops the device thread
    sdl()->QuitSubSystem(SDL_INIT_AUDIO);
    restoreSdlLog();
}

void OutputDevice::start() { sdl()->PauseAudioDevice(device_, 0); }

// SDL pauses under the lock it holds around each call of the callback, never around the driver's
// own waits or writes: this cannot hang on the sound server.
void OutputDevice::pause() { sdl()->PauseAudioDevice(device_, 1); }

void OutputDevice::fill(void* self, std::uint8_t* bytes, int length) {
    auto* device = static_cast<OutputDevice*>(self);
    device->render_(device->user_, reinterpret_cast<std::int16_t*>(bytes),
                    static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t)));
}

}  // namespace brask::audio
