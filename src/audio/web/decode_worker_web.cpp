// The decode worker in the browser, where a program without cross-origin isolation gets no threads:
// its rounds run from an interval timer on the page's one thread, between the game's sleeps and the
// audio callbacks, so nothing here ever runs beside anything else.
#include <emscripten/eventloop.h>

#include "audio/decode_worker.h"

namespace brask::audio {
namespace {

// Often enough that a new sound starts within about one device buffer (23 ms) and that a ring, woken
// for at half full (a third of a second left), never runs dry.
constexpr double roundIntervalMs = 10;

}  // namespace

// The interval timer's id is kept in no member: the header is the desktop's, and there is one
// engine, hence one worker, at a time.
static long roundTimer = 0;

bool DecodeWorker::start() {
    stopping_.store(false, std::memory_order_relaxed);
    roundTimer = emscripten_set_interval(
        [](void* self) { static_cast<DecodeWorker*>(self)->serviceOnce(); }, roundIntervalMs, this);
    return true;
}

void DecodeWorker::stop() {
    if (roundTimer != 0) {
        emscripten_clear_interval(roundTimer);
        roundTimer = 0;
        freeFinished();
    }
    freeUnhanded();
}

// A round never blocks here (it runs between the page's events), so stopping is always prompt.
bool DecodeWorker::stopWithin(std::chrono::milliseconds) {
    stop();
    return true;
}

}  // namespace brask::audio
