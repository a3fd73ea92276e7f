// The background tune: a tracker module held whole in memory and rendered by libopenmpt.
//
// Threads: load() and start() run on the game's thread; renderAdd() runs on the audio device's
// thread; the destructor runs only after the device is closed. The module is rendered right in the
// device's callback: it is all in memory, so rendering is plain computation of a bounded cost per
// frame, with no file access and no lock; a buffer on the worker would only add latency and a
// second copy.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct openmpt_module;

namespace brask::audio {

class MusicModule {
public:
    // The largest module file read (64 MB): far above any tune, low enough that a wrong file
    // cannot take the machine's memory. A larger file is refused unread, like a missing one.
    static constexpr std::size_t largestModuleBytes = 64u << 20;

    // Game thread. nullptr when the file is missing, not a regular file, larger than
    // largestModuleBytes or not a module libopenmpt reads. The module is set to loop for ever.
    static std::unique_ptr<MusicModule> load(const std::string& path);
    // The same from `size` bytes in memory, which the caller keeps only for the call. Any thread.
    static std::unique_ptr<MusicModule> fromBytes(const std::uint8_t* bytes, std::size_t size);
    ~MusicModule();
    MusicModule(const MusicModule&) = delete;
    MusicModule& operator=(const MusicModule&) = delete;

    // Game thread: lets the device thread play it; a second call changes nothing.
    void start() { playing_.store(true, std::memory_order_release); }

    // Device thread: renders `frames` stereo frames into `scratch` and adds them onto `mix`,
    // while started; silent before.
    void renderAdd(float* mix, float* scratch, std::size_t frames);

    MusicModule* link = nullptr;  // the mixer's list of modules
    std::uint32_t handle = 0;

private:
    explicit MusicModule(openmpt_module* module) : module_(module) {}

    openmpt_module* module_;
    std::atomic<bool> playing_{false};
};

}  // namespace brask::audio
