// Wakes the decode worker. signal() never blocks, so the audio device's thread may call it as well
// as the game's thread; wait() is for the worker alone.
#pragma once

#include <atomic>

struct SDL_semaphore;

namespace brask::audio {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    bool valid() const { return semaphore_ != nullptr; }
    void signal();
    // Returns after a signal or after `timeoutMs` milliseconds; a negative timeout waits for a signal.
    void wait(int timeoutMs);

private:
    SDL_semaphore* semaphore_;
    std::atomic<bool> pending_{false};  // a post is outstanding: further signals need not post again
};

}  // namespace brask::audio
