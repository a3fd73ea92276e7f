#include "audio/decode_worker.h"

#include <algorithm>

namespace brask::audio {
namespace {

// Rings kept for reuse: enough for a burst of sounds, no more than 2 MB held while all is quiet.
constexpr std::size_t spareRingsKept = 8;

}  // namespace

void DecodeWorker::submit(SoundVoice* voice) {
    submitted_.push(voice);
    wakeup_.signal();
}

void DecodeWorker::serviceOnce() {
    adoptSubmitted();
    decodeAll();
    freeFinished();
}

void DecodeWorker::freeUnhanded() {
    adoptSubmitted();
    for (SoundVoice* voice : decoding_) {
        if (!voice->handedOver) delete voice;
    }
    decoding_.clear();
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
