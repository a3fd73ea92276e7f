#include "wakeup.h"

#include <SDL.h>

namespace brask::audio {

// A semaphore post is a single atomic step (no lock), which is what lets the device thread use it.
Wakeup::Wakeup() : semaphore_(SDL_CreateSemaphore(0)) {}

Wakeup::~Wakeup() {
    if (semaphore_ != nullptr) SDL_DestroySemaphore(semaphore_);
}

void Wakeup::signal() {
    if (!pending_.exchange(true, std::memory_order_acq_rel)) SDL_SemPost(semaphore_);
}

void Wakeup::wait(int timeoutMs) {
    if (timeoutMs < 0) {
        SDL_SemWait(semaphore_);
    } else {
        SDL_SemWaitTimeout(semaphore_, static_cast<Uint32>(timeoutMs));
    }
    // Cleared after waking, before the worker looks at its work: a signal that comes later posts
    // again. A post left over from a timed-out wait only costs one extra round.
    pending_.store(false, std::memory_order_release);
}

}  // namespace brask::audio
