// The decode worker: one thread of the audio layer that turns opened sound files into frames,
// hands each voice to the mixer once enough of it is ready, keeps the voices' rings filled, and
// frees voices the mixer is done with.
//
// Threads: start(), submit() and stop() are called from the game's thread; everything else runs on
// the worker's own thread. Voices come in through a lock-free stack, so submit() never waits. The
// browser build has no threads: there the rounds run from a timer on the page's one thread
// (web/decode_worker_web.cpp instead of decode_worker_thread.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/handover_stack.h"
#include "audio/mixer.h"
#include "audio/sound_voice.h"
#include "audio/wakeup.h"

namespace brask::audio {

class DecodeWorker {
public:
    DecodeWorker(Mixer& mixer, Wakeup& wakeup) : mixer_(mixer), wakeup_(wakeup) {}
    ~DecodeWorker() { stop(); }
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // False when the thread cannot be created.
    bool start();
    // Takes ownership of an opened voice.
    void submit(SoundVoice* voice);
    // Ends the thread and frees every voice the mixer never received. Call once the mixer is no
    // longer called (the device paused or closed); voices the mixer holds are then its caller's
    // to free.
    void stop();
    // The same, waiting at most `bound` for the thread, which a stuck file read can hold. False
    // when it did not end in time: it is then left running, detached, with its voices; the worker
    // and everything it uses must then never be destroyed.
    bool stopWithin(std::chrono::milliseconds bound);

private:
    void run();
    // One round of the worker's work: take new voices, decode, free what the mixer is done with.
    void serviceOnce();
    void freeUnhanded();
    void adoptSubmitted();
    void decodeAll();
    void freeFinished();
    std::unique_ptr<FrameRing> takeRing();

    Mixer& mixer_;
    Wakeup& wakeup_;
    HandoverStack<SoundVoice> submitted_;
    std::vector<SoundVoice*> decoding_;  // worker thread only (and stop(), after the join)
    std::vector<std::unique_ptr<FrameRing>> spareRings_;  // worker thread only
    std::atomic<bool> stopping_{false};
    std::mutex endLock_;
    std::condition_variable ended_;
    bool threadEnded_ = false;  // guarded by endLock_
    std::thread thread_;
};

}  // namespace brask::audio
