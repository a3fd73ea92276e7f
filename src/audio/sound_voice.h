// One playing Ogg Vorbis sound effect, from its opened file to the frames the mixer adds up.
//
// Threads: open() runs on the game's thread and does no more than open the file and read its
// headers. decode() and the destructor run on the decode worker only. mixInto() and wantsMore() run
// on the audio device's thread only. The decoded frames cross from the worker to the device thread
// through a lock-free ring; the end of the sound crosses as an atomic flag set after its last frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "audio/frame_ring.h"
#include "audio/pcm.h"

struct _SDL_AudioStream;

namespace brask::audio {

class SoundSource;

class SoundVoice {
public:
    // Frames of decoded sound kept ahead of the device (0.74 s). A sound no longer than this is
    // decoded completely before it starts.
    static constexpr std::size_t ringFrames = 32768;
    // Frames over which the sound's own last moment fades to silence, so that a sound cut off
    // mid-wave ends without a click (2.9 ms).
    static constexpr std::size_t fadeFrames = 128;

    // The largest sound file opened (16 MB, a quarter of an hour of Ogg Vorbis at 128 kbit/s): event
    // sounds are a few seconds. A larger file is refused unread, like a missing one.
    static constexpr std::uint64_t largestSoundBytes = 16u << 20;

    // Game thread. nullptr when the file is missing, not a regular file, larger than
    // largestSoundBytes, not Ogg Vorbis, or neither mono nor stereo. The file stays open and is
    // read as the sound plays.
    static std::unique_ptr<SoundVoice> open(const std::string& path);
    // The same from Ogg bytes in memory, which the voice keeps. Any thread.
    static std::unique_ptr<SoundVoice> fromBytes(std::vector<std::uint8_t> bytes);
    ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    // Worker: gives the voice its (empty) ring before the first decode(), and takes it back from a
    // voice the mixer is done with, for the next voice: a fresh ring would cost a quarter megabyte
    // of page faults and zeroing per sound.
    void attachRing(std::unique_ptr<FrameRing> ring) { ring_ = std::move(ring); }
    bool hasRing() const { return ring_ != nullptr; }
    std::unique_ptr<FrameRing> detachRing() { return std::move(ring_); }

    // Worker: decodes until the ring is full or the sound has ended.
    void decode();
    // Worker: true once the ring is full or the whole sound is in it: the voice may start sounding.
    bool primed() const;
    // Worker: true once every frame of the sound is in the ring.
    bool decoded() const { return ended_.load(std::memory_order_relaxed); }

    // Device thread: adds up to `frames` stereo frames onto `mix`. Returns false once the voice has
    // given its last frame. When the worker has fallen behind the voice gives silence for the
    // moment and goes on later from where it stopped, so its sound is delayed but never cut.
    bool mixInto(float* mix, std::size_t frames);
    // Device thread: the ring is less than half full and the sound has more to come.
    bool wantsMore() const;

    SoundVoice* link = nullptr;  // belongs to whichever hand-over stack or mixer list holds the voice
    bool handedOver = false;     // worker only: the mixer has (or had) this voice

private:
    SoundVoice() = default;
    static std::unique_ptr<SoundVoice> fromSource(std::unique_ptr<SoundSource> source);

    void decodeBlock();
    void convert(const float* source, std::size_t frames);
    void drainResampler();
    void appendStereo(const float* source, std::size_t frames);
    void finishSource();
    void commitPending();

    std::unique_ptr<SoundSource> source_;  // what file_ reads from; outlives file_
    OggVorbis_File file_{};  // libvorbisfile keeps pointers into it: it never moves
    bool fileOpen_ = false;
    int sourceRate_ = 0;
    int sourceChannels_ = 0;
    _SDL_AudioStream* resampler_ = nullptr;  // null when the file is already at the output rate
    std::unique_ptr<FrameRing> ring_;
    std::vector<float> pending_;  // converted frames not yet in the ring: the last fadeFrames wait
                                  // here until the end of the sound is known
    std::vector<float> scratch_;    // one block in the source's channels
    std::vector<float> resampled_;  // the same after rate conversion
    bool sourceDone_ = false;
    std::atomic<bool> ended_{false};
};

}  // namespace brask::audio
