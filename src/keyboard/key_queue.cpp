// The key queue: a ring of 16 key codes between the window-event thread (postKey) and the game's
// thread (pollKey, waitKey, sleepMs), plus the sleeps that pace the game and end when a key arrives.
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "keyboard/key_post.h"
#include "keyboard/key_wait.h"

namespace brask {
namespace {

using detail::Clock;
using detail::waitForPost;

constexpr int slotCount = 16;  // one slot always stays free, so 15 codes are kept

// Guards every field of the queue below. Held only for a few loads and stores and inside the
// sleeps' condition waits: never around window-system calls.
std::mutex queueLock;
// Signalled on every post, so that a sleep or waitKey on the game's thread ends the moment a key
// arrives instead of at its next look.
std::condition_variable keyPosted;
std::array<KeyCode, slotCount> slots{};
int head = 0;  // slot of the oldest queued code
int tail = 0;  // slot where the next code goes
bool keyArrived = false;  // a code was posted since the last take or the last long-sleep check

int nextSlot(int slot) { return (slot + 1) % slotCount; }

constexpr int longSleepMinMs = 100;

enum class Arrival { keep, consume };

// Waits until keyArrived is set or `deadline` passes (never, with no deadline); reports whether a
// key arrived, clearing keyArrived when asked to.
bool waitForArrival(std::optional<Clock::time_point> deadline, Arrival arrival) {
    std::unique_lock guard(queueLock);
    const bool seen = waitForPost(keyPosted, guard, deadline, [] { return keyArrived; });
    if (seen && arrival == Arrival::consume) keyArrived = false;
    return seen;
}

}  // namespace

void postKey(KeyCode code) {
    {
        std::scoped_lock guard(queueLock);
        slots[tail] = code;
        tail = nextSlot(tail);
        if (tail == head) head = nextSlot(head);  // full: the oldest code is dropped
        keyArrived = true;
    }
    keyPosted.notify_all();
}

KeyCode takeKey() {
    std::scoped_lock guard(queueLock);
    KeyCode code = 0;
    if (head != tail) {
        code = slots[head];
        head = nextSlot(head);
    }
    keyArrived = false;
    return code;
}

KeyString toKeyString(KeyCode code) {
    if (code >= 1 && code <= 255) return KeyString(1, static_cast<char>(code));
    // Windows form: code byte in the second byte. Codes past 16 bits have no such form and
    // would put byte 0 into the string, so they give nothing.
    if (code > 255 && code <= 0xFFFF && (code & 0xFF) == 0xFF) {
        return KeyString{extendedKeyPrefix, static_cast<char>(code >> 8)};
    }
    const KeyCode lastExtended = windowCloseKeyCode + static_cast<KeyCode>(extendedKeyLetters.size()) - 1;
    if (code >= windowCloseKeyCode && code <= lastExtended) {
        return KeyString{extendedKeyPrefix, extendedKeyLetters[code - windowCloseKeyCode]};
    }
    return {};
}

KeyString pollKey() { return toKeyString(takeKey()); }

KeyCode waitKey() {
    for (;;) {
        {
            std::unique_lock guard(queueLock);
            waitForPost(keyPosted, guard, std::nullopt, [] { return head != tail; });
        }
        // Only this thread takes keys, so the code waited for is still there; a queued 0 is no key.
        if (const KeyCode code = takeKey(); code != 0) return code;
    }
}

void sleepMs(std::int32_t ms) {
    if (ms == -1) {
        waitForArrival(std::nullopt, Arrival::consume);
        return;
    }
    if (ms <= 0) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // A short sleep paces the main loop: a key ends it so that it is drawn at once, and its
    // arrival is left for the loop's next take. A long one reports the arrival as seen.
    waitForArrival(deadline, ms < longSleepMinMs ? Arrival::keep : Arrival::consume);
}

}  // namespace brask
