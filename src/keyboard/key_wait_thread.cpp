/*
 * Waits on the condition variable, which releases the lock while blocked so that postKey can queue
 * its code.
 */
#include "keyboard/key_wait.h"

namespace brask::detail {

bool waitForPost(std::condition_variable& posted, std::unique_lock<std::mutex>& guard,
                 std::optional<Clock::time_point> deadline, const std::function<bool()>& done) {
    if (deadline) return posted.wait_until(guard, *deadline, done);
    posted.wait(guard, done);
    return true;
}

}  // namespace brask::detail
