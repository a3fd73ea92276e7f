// Sums the music and every playing sound into the device's buffer.
//
// Threads: render() runs on the audio device's thread and never waits for another thread: modules
// arrive from the game's thread and voices from the decode worker through lock-free hand-over
// stacks, and voices that have ended go back to the worker the same way, to be freed there.
// addMusic() is for the game's thread, addVoice() and takeFinished() for the worker, and
// takeAllVoices() for the game's thread once the device is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/handover_stack.h"
#include "audio/music_module.h"
#include "audio/sound_voice.h"
#include "audio/wakeup.h"

namespace brask::audio {

class Mixer {
public:
    static constexpr std::size_t chunkFrames = 1024;  // frames summed per pass

    explicit Mixer(Wakeup& worker) : worker_(worker), mix_(chunkFrames * 2), scratch_(chunkFrames * 2) {}

    // Game thread: the module stays in the mix (silent until started) until the device is closed.
    void addMusic(MusicModule* module) { music_.push(module); }
    // Worker: the voice starts sounding with the next buffer.
    void addVoice(SoundVoice* voice) { arriving_.push(voice); }
    // Worker: voices that have given their last frame, linked through `link`.
    SoundVoice* takeFinished() { return finished_.takeAll(); }

    // Device thread: fills `frames` interleaved stereo frames.
    void render(std::int16_t* out, std::size_t frames);

    // Game thread, after the device is closed: every voice the mixer still holds.
    std::vector<SoundVoice*> takeAllVoices();

private:
    void renderChunk(std::int16_t* out, std::size_t frames);
    void adoptArrivals();

    Wakeup& worker_;
    HandoverStack<MusicModule> music_;
    HandoverStack<SoundVoice> arriving_;
    HandoverStack<SoundVoice> finished_;
    SoundVoice* playing_ = nullptr;  // device thread only
    std::vector<float> mix_;
    std::vector<float> scratch_;
};

}  // namespace brask::audio
