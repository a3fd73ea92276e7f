// The browser build's wake-up: the decode worker runs its rounds from a timer on the page's one
// thread (decode_worker_web.cpp), so there is no one to wake and nothing may block.
#include "audio/wakeup.h"

namespace brask::audio {

// Any non-null value: valid() is what the engine checks. The semaphore is never used here.
Wakeup::Wakeup() : semaphore_(reinterpret_cast<SDL_semaphore*>(this)) {}

Wakeup::~Wakeup() = default;

void Wakeup::signal() {}

void Wakeup::wait(int) {}

}  // namespace brask::audio
