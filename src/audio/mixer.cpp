/*
 * Rendering sums modules and voices as floats, chunk by chunk, then converts each sum to 16-bit
 * samples. A voice passes from the arriving stack to the playing list and, once spent, to the
 * finished stack, threaded through the same `link` each time, so it can be on only one of them at
 * once.
 */
#include "audio/mixer.h"

#include <algorithm>

#include "audio/pcm.h"

namespace brask::audio {

void Mixer::render(std::int16_t* out, std::size_t frames) {
    while (frames > 0) {
        // The mix buffers hold one chunk: 2500 frames go out as 1024, 1024 and 452.
        std::size_t count = std::min(frames, chunkFrames);
        renderChunk(out, count);
        out += count * 2;
        frames -= count;
    }
}

void Mixer::adoptArrivals() {
    for (SoundVoice* voice = arriving_.takeAll(); voice != nullptr;) {
        SoundVoice* next = voice->link;
        voice->link = playing_;
        playing_ = voice;
        voice = next;
    }
}

void Mixer::renderChunk(std::int16_t* out, std::size_t frames) {
    std::fill(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(frames * 2), 0.0f);
    for (MusicModule* module = music_.peek(); module != nullptr; module = module->link) {
        module->renderAdd(mix_.data(), scratch_.data(), frames);
    }
    adoptArrivals();
    bool wakeWorker = false;
    for (SoundVoice** slot = &playing_; *slot != nullptr;) {
        SoundVoice* voice = *slot;
        if (voice->mixInto(mix_.data(), frames)) {
            wakeWorker = wakeWorker || voice->wantsMore();
            slot = &voice->link;
        } else {
            *slot = voice->link;
            // Unlinked before the push, which overwrites `link` and lets the worker delete the
            // voice at once.
            finished_.push(voice);
            wakeWorker = true;
        }
    }
    if (wakeWorker) worker_.signal();
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] = toPcm16(mix_[i]);
}

// Arrivals are adopted first so that voices never yet rendered are returned too.
std::vector<SoundVoice*> Mixer::takeAllVoices() {
    std::vector<SoundVoice*> voices;
    adoptArrivals();
    for (SoundVoice* voice = playing_; voice != nullptr; voice = voice->link) voices.push_back(voice);
    playing_ = nullptr;
    for (SoundVoice* voice = finished_.takeAll(); voice != nullptr; voice = voice->link) {
        voices.push_back(voice);
    }
    return voices;
}

}  // namespace brask::audio
