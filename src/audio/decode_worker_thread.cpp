// The decode worker's own thread (desktop builds).
#include <system_error>

#include "audio/decode_worker.h"

namespace brask::audio {
namespace {

// The device thread wakes the worker as soon as a ring is half empty (a third of a second of sound
// is still in it then); while a sound is still being decoded the worker also looks round at this
// interval, a safety net that costs few wake-ups.
constexpr int kDecodingPollMs = 250;

}  // namespace

bool DecodeWorker::start() {
    stopping_.store(false, std::memory_order_relaxed);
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
    releaseUnhanded();
}

void DecodeWorker::run() {
    while (!stopping_.load(std::memory_order_acquire)) {
        serviceOnce();
        wakeup_.wait(decoding_.empty() ? -1 : kDecodingPollMs);
    }
    freeFinished();
}

}  // namespace brask::audio
