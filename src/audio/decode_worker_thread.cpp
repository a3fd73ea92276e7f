// The decode worker's own thread (desktop builds).
#include <system_error>

#include "audio/decode_worker.h"

namespace brask::audio {
namespace {

// The device thread wakes the worker as soon as a ring is half empty (a third of a second of sound
// is still in it then); while a sound is still being decoded the worker also looks round at this
// interval, a safety net that costs few wake-ups.
constexpr int decodingPollMs = 250;

}  // namespace

bool DecodeWorker::start() {
    stopping_.store(false, std::memory_order_relaxed);
    threadEnded_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DecodeWorker::stop() {
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        wakeup_.signal();
        thread_.join();
    }
    freeUnhanded();
}

bool DecodeWorker::stopWithin(std::chrono::milliseconds bound) {
    if (thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        wakeup_.signal();
        std::unique_lock hold(endLock_);
        if (!ended_.wait_for(hold, bound, [this] { return threadEnded_; })) {
            hold.unlock();
            thread_.detach();
            return false;
        }
        hold.unlock();
        thread_.join();
    }
    freeUnhanded();
    return true;
}

void DecodeWorker::run() {
    while (!stopping_.load(std::memory_order_acquire)) {
        serviceOnce();
        wakeup_.wait(decoding_.empty() ? -1 : decodingPollMs);
    }
    freeFinished();
    std::scoped_lock hold(endLock_);
    threadEnded_ = true;
    ended_.notify_all();
}

}  // namespace brask::audio
