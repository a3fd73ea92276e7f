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

// How long shutdownAudio waits for the engine to close. Closing the device waits for SDL's
// thread, which a hung sound server can hold in its write for ever, and stopping the decode
// worker waits for a file read that a stuck disk can hold as long: the program's end must not.
// A normal close takes a few milliseconds.
constexpr auto closeBound = std::chrono::milliseconds(80);

// The close runs on a thread of its own, so that the game's thread can stop waiting for it. Once
// given up on, the closing engine is left to that thread, which frees it if it ever finishes.
struct Closing {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

void closeEngine(Engine* closing) {
    closing->device.reset();  // silence at once; the device thread is gone after this
    closing->worker.stop();
    for (SoundVoice* voice : closing->mixer.takeAllVoices()) delete voice;
    delete closing;  // the modules, the worker and the wake-up with it
}

// A close still under way after the bound, if any: a later initAudio must not open SDL's audio
// again beside it. (A thread object left joinable at the program's end would abort it, hence the
// detached thread and this record of it.)
std::shared_ptr<Closing> unfinishedClose;

void waitForUnfinishedClose() {
    if (!unfinishedClose) return;
    std::unique_lock hold(unfinishedClose->lock);
    unfinishedClose->finished.wait(hold, [] { return unfinishedClose->done; });
    hold.unlock();
    unfinishedClose.reset();
}

}  // namespace

void initAudio() {
    if (engine != nullptr) return;
    waitForUnfinishedClose();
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
    auto state = std::make_shared<Closing>();
    std::thread closer;
    try {
        closer = std::thread([closing, state] {
            closeEngine(closing);
            std::scoped_lock hold(state->lock);
            state->done = true;
            state->finished.notify_all();
        });
    } catch (const std::system_error&) {
        closeEngine(closing);  // no thread to spare: close here, unbounded
        return;
    }
    bool done;
    {
        std::unique_lock hold(state->lock);
        done = state->finished.wait_for(hold, closeBound, [&] { return state->done; });
    }
    if (done) {
        closer.join();
    } else {
        closer.detach();
        unfinishedClose = state;
    }
}

}  // namespace brask
