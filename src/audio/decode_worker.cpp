#include "audio/decode_worker.h"

#include <algorithm>
#include <system_error>

namespace brask::audio {
namespace {

// The device thread wakes the worker as soon as a ring is half empty (a third of a second of sound
// is still in it then); while a sound is still being decoded the worker also looks round at this
// interval, a safety net that costs few wake-ups.
constexpr int decodingPollMs = 250;

// Rings kept for reuse: enough for a burst of sounds, no more than 2 MB held while all is quiet.
constexpr std::size_t spareRingsKept = 8;

}  // namespace

bool DecodeWorker::start() {
    stopping_.store(false, std::memory_order_relaxed);
    threadEnded_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DecodeWorker::submit(SoundVoice* voice) {
    submitted_.push(voice);
    wakeup_.signal();
}

void DecodeWorker::stop() {
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        wakeup_.signal();
        thread_.join();
    }
    freeUnhanded();
}

bool DecodeWorker::stopWithin(std::chrono::milliseconds bound) {
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        wakeup_.signal();
        std::unique_lock hold(endLock_);
        if (!ended_.wait_for(hold, bound, [this] { return threadEnded_; })) {
            hold.unlock();
            thread_.detach();
            return false;
        }
        hold.unlock();
        thread_.join();
    }
    freeUnhanded();
    return true;
}

void DecodeWorker::freeUnhanded() {
    adoptSubmitted();
    for (SoundVoice* voice : decoding_) {
        if (!voice->handedOver) delete voice;
    }
    decoding_.clear();
}

void DecodeWorker::run() {
    while (!stopping_.load(std::memory_order_acquire)) {
        adoptSubmitted();
        decodeAll();
        freeFinished();
        wakeup_.wait(decoding_.empty() ? -1 : decodingPollMs);
    }
    freeFinished();
    std::scoped_lock hold(endLock_);
    threadEnded_ = true;
    ended_.notify_all();
}

void DecodeWorker::adoptSubmitted() {
    // The stack gives the newest first; sounds are handed on in the order they were started.
    std::size_t oldest = decoding_.size();
    for (SoundVoice* voice = submitted_.takeAll(); voice != nullptr;) {
        SoundVoice* next = voice->link;
        voice->link = nullptr;
        decoding_.push_back(voice);
        voice = next;
    }
    std::reverse(decoding_.begin() + static_cast<std::ptrdiff_t>(oldest), decoding_.end());
}

void DecodeWorker::decodeAll() {
    std::erase_if(decoding_, [this](SoundVoice* voice) {
        if (!voice->hasRing()) voice->attachRing(takeRing());
        voice->decode();
        if (!voice->handedOver && voice->primed()) {
            voice->handedOver = true;
            mixer_.addVoice(voice);
        }
        return voice->decoded();  // fully in its ring: the mixer alone has it now
    });
}

void DecodeWorker::freeFinished() {
    for (SoundVoice* voice = mixer_.takeFinished(); voice != nullptr;) {
        SoundVoice* next = voice->link;
        if (spareRings_.size() < spareRingsKept) spareRings_.push_back(voice->detachRing());
        delete voice;
        voice = next;
    }
}

std::unique_ptr<FrameRing> DecodeWorker::takeRing() {
    if (spareRings_.empty()) return std::make_unique<FrameRing>(SoundVoice::ringFrames);
    std::unique_ptr<FrameRing> ring = std::move(spareRings_.back());
    spareRings_.pop_back();
    ring->reset();
    return ring;
}

}  // namespace brask::audio
