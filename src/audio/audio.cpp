// The five audio operations over this layer's own engine.
//
// Threads: the five operations run on the game's thread, which alone touches `engine` and the
// module table. Beside it run the decode worker (decode_worker.h) and SDL's audio thread, which
// calls the mixer (mixer.h). Nothing here takes a lock: work crosses to the other threads through
// lock-free hand-over stacks and rings.
#include "audio/audio.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/decode_worker.h"
#include "audio/mixer.h"
#include "audio/music_module.h"
#include "audio/output_device.h"
#include "audio/sound_voice.h"
#include "audio/wakeup.h"

namespace brask {
namespace {

using audio::DecodeWorker;
using audio::Mixer;
using audio::MusicModule;
using audio::OutputDevice;
using audio::SoundVoice;
using audio::Wakeup;

struct Engine {
    Wakeup wakeup;
    Mixer mixer{wakeup};
    DecodeWorker worker{mixer, wakeup};
    std::unique_ptr<OutputDevice> device;
    std::vector<std::unique_ptr<MusicModule>> modules;  // freed only once the device is closed
    ChannelHandle lastHandle = 0;

    ChannelHandle newHandle() {
        if (++lastHandle == 0) ++lastHandle;  // 0 stands for failure
        return lastHandle;
    }
};

// A plain pointer, not an object with a destructor: a program that ends without shutdownAudio must
// not tear the engine down under a running device thread during static destruction. The exit
// handler below closes the device first.
Engine* engine = nullptr;

void renderInto(void* mixer, std::int16_t* frames, std::size_t frameCount) {
    static_cast<Mixer*>(mixer)->render(frames, frameCount);
}

void shutdownAtExit() { shutdownAudio(); }

// How long shutdownAudio waits for the decode worker, which a stuck file read can hold for ever.
// It normally ends at once.
constexpr auto workerStopBound = std::chrono::milliseconds(50);

// The device is released on a thread of its own: closing it waits for SDL's thread, which first
// lets the device's buffers drain (about 70 ms here, longer through some sound servers) and which
// a hung sound server can hold in its write for ever. The game's thread does not wait for that;
// a later initAudio does, before it opens SDL's audio again.
struct DeviceRelease {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};
std::shared_ptr<DeviceRelease> pendingRelease;

void waitForPendingRelease() {
    if (!pendingRelease) return;
    std::unique_lock hold(pendingRelease->lock);
    pendingRelease->finished.wait(hold, [] { return pendingRelease->done; });
    hold.unlock();
    pendingRelease.reset();
}

// A thread object left joinable at the program's end would abort it: the thread is detached, and
// `pendingRelease` tells when it is done.
void releaseInBackground(std::unique_ptr<OutputDevice> device) {
    auto release = std::make_shared<DeviceRelease>();
    try {
        std::thread([device = std::move(device), release]() mutable {
            device.reset();
            std::scoped_lock hold(release->lock);
            release->done = true;
            release->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread to spare: the device is left to the program's end
    }
    pendingRelease = std::move(release);
}

}  // namespace

void initAudio() {
    if (engine != nullptr) return;
    waitForPendingRelease();
    auto fresh = std::make_unique<Engine>();
    if (!fresh->wakeup.valid()) return;
    fresh->device = OutputDevice::open(renderInto, &fresh->mixer);
    if (!fresh->device || !fresh->worker.start()) return;
    fresh->device->start();
    engine = fresh.release();
    static bool exitHandlerSet = false;
    if (!exitHandlerSet) exitHandlerSet = std::atexit(shutdownAtExit) == 0;
}

ChannelHandle loadMusic(const std::string& path) {
    if (engine == nullptr) return 0;
    std::unique_ptr<MusicModule> module = MusicModule::load(path);
    if (!module) return 0;
    module->handle = engine->newHandle();
    engine->mixer.addMusic(module.get());
    engine->modules.push_back(std::move(module));
    return engine->modules.back()->handle;
}

void playChannel(ChannelHandle channel) {
    if (engine == nullptr || channel == 0) return;
    // Only modules wait to be started: a sound stream starts when it is created and frees itself
    // when it ends, so its handle needs nothing here, playing or gone.
    for (const auto& module : engine->modules) {
        if (module->handle == channel) module->start();
    }
}

ChannelHandle playSoundFile(const std::string& path) {
    if (engine == nullptr) return 0;
    std::unique_ptr<SoundVoice> voice = SoundVoice::open(path);
    if (!voice) return 0;
    engine->worker.submit(voice.release());
    return engine->newHandle();
}

void shutdownAudio() {
    if (engine == nullptr) return;
    Engine* closing = engine;
    engine = nullptr;
    // Silence at once: once paused, SDL calls the mixer no more and plays silence until released.
    closing->device->pause();
    releaseInBackground(std::move(closing->device));
    if (!closing->worker.stopWithin(workerStopBound)) {
        return;  // the worker is stuck in a read and still holds voices: the engine is left to it
    }
    for (SoundVoice* voice : closing->mixer.takeAllVoices()) delete voice;
    delete closing;  // the modules, the worker and the wake-up with it
}

}  // namespace brask
