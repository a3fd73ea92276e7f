// The sound card, through SDL's audio subsystem (no video): 44,100 Hz, 16-bit stereo, with a
// device buffer of 1024 frames. SDL's own messages, and those of the system sound library it may
// probe, are kept quiet: the game reports no audio trouble.
//
// Threads: open(), start() and pause() run on the game's thread, the destructor on the game's thread
// or another one (never two at once); the render function runs on SDL's audio thread. pause()
// returns after the last call of the render function. The destructor waits for SDL's thread,
// which lets the device's buffers drain first: tens of milliseconds, or for ever where a sound
// server hangs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace brask::audio {

class OutputDevice {
public:
    using RenderFunction = void (*)(void* user, std::int16_t* frames, std::size_t frameCount);

    // nullptr when there is no audio driver or no device; the device starts paused.
    static std::unique_ptr<OutputDevice> open(RenderFunction render, void* user);
    ~OutputDevice();
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    void start();
    // Silence from now on: the render function is not called again.
    void pause();

private:
    OutputDevice(RenderFunction render, void* user) : render_(render), user_(user) {}
    static void fill(void* self, std::uint8_t* bytes, int length);

    std::uint32_t device_ = 0;
    RenderFunction render_;
    void* user_;
};

}  // namespace brask::audio
