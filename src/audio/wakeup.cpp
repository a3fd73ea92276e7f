#include "audio/wakeup.h"

#include "audio/sdl_library.h"

namespace brask::audio {

// A semaphore post is a single atomic step (no lock), which is what lets the device thread use it.
Wakeup::Wakeup() : semaphore_(sdl() != nullptr ? sdl()->CreateSemaphore(0) : nullptr) {}

Wakeup::~Wakeup() {
    if (semaphore_ != nullptr) sdl()->DestroySemaphore(semaphore_);
}

void Wakeup::signal() {
    if (semaphore_ == nullptr) return;
    if (!pending_.exchange(true, std::memory_order_acq_rel)) sdl()->SemPost(semaphore_);
}

void Wakeup::wait(int timeoutMs) {
    if (semaphore_ == nullptr) return;
    if (timeoutMs < 0) {
        sdl()->SemWait(semaphore_);
    } else {
        sdl()->SemWaitTimeout(semaphore_, static_cast<Uint32>(timeoutMs));
    }
    // Cleared after waking, before the worker looks at its work: a signal that comes later posts
    // again. A post left over from a timed-out wait only costs one extra round.
    pending_.store(false, std::memory_order_release);
}

}  // namespace brask::audio
