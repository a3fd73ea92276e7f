// The one blocking wait under the game's sleeps and key waits. Platform code, chosen by CMake: a
// condition wait on desktop systems (a post ends it at once); in the browser, where the game's
// loop runs on the page's only thread and a post can only come while the game yields, short
// yields to the page until the condition holds. Game's thread only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace brask::detail {

using Clock = std::chrono::steady_clock;

// With `guard` held on entry and on return: waits until `done()` (asked with the lock held) or
// `deadline` passes (never, without one). Returns done(). `posted` is notified on every post.
bool waitForPost(std::condition_variable& posted, std::unique_lock<std::mutex>& guard,
                 std::optional<Clock::time_point> deadline, const std::function<bool()>& done);

}  // namespace brask::detail
