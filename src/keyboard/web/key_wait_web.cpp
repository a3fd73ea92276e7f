// The browser: nothing can post while the game holds the page's thread, so the wait hands the
// thread back to the page in short steps (emscripten_sleep unwinds the game's stack with ASYNCIFY
// and resumes it from a timer) and looks again after each.
#include <emscripten.h>

#include <algorithm>

#include "keyboard/key_wait.h"

namespace brask::detail {
namespace {

// Short enough that a key reaches the screen within a 60 Hz frame; browsers clamp timers of less
// than about 4 ms anyway.
constexpr auto yieldStep = std::chrono::milliseconds(4);

}  // namespace

bool waitForPost(std::condition_variable&, std::unique_lock<std::mutex>& guard,
                 std::optional<Clock::time_point> deadline, const std::function<bool()>& done) {
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline) return false;
        const auto step = deadline ? std::min<Clock::duration>(yieldStep, *deadline - now) : yieldStep;
        guard.unlock();
        emscripten_sleep(static_cast<unsigned>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(step).count())));
        guard.lock();
    }
    return true;
}

}  // namespace brask::detail
