// The key queue: a ring of 16 key codes between the window-event thread (postKey) and the game's
// thread (pollKey, waitKey, sleepMs), plus the sleeps that pace the game.
#include <array>
#include <mutex>

#include "keyboard/key_post.h"
#include "keyboard/pause.h"

namespace brask {
namespace {

constexpr int slotCount = 16;  // one slot always stays free, so 15 codes are kept

// Guards every field of the queue below. Held only for a few loads and stores: never while
// sleeping, never around window-system calls.
std::mutex queueLock;
std::array<KeyCode, slotCount> slots{};
int head = 0;  // slot of the oldest queued code
int tail = 0;  // slot where the next code goes
bool keyArrived = false;  // a code was posted since the last take or the last long-sleep check

using detail::pause;

int nextSlot(int slot) { return (slot + 1) % slotCount; }

// Reads and clears keyArrived.
bool takeKeyArrived() {
    std::scoped_lock guard(queueLock);
    bool arrived = keyArrived;
    keyArrived = false;
    return arrived;
}

constexpr int longSleepStepMs = 50;
constexpr int longSleepMinMs = 100;
constexpr int waitKeyPollMs = 20;

}  // namespace

void postKey(KeyCode code) {
    std::scoped_lock guard(queueLock);
    slots[tail] = code;
    tail = nextSlot(tail);
    if (tail == head) head = nextSlot(head);  // full: the oldest code is dropped
    keyArrived = true;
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
        return KeyString{static_cast<char>(255), static_cast<char>(code >> 8)};
    }
    const KeyCode lastExtended = windowCloseKeyCode + static_cast<KeyCode>(extendedKeyLetters.size()) - 1;
    if (code >= windowCloseKeyCode && code <= lastExtended) {
        return KeyString{static_cast<char>(255), extendedKeyLetters[code - windowCloseKeyCode]};
    }
    return {};
}

KeyString pollKey() { return toKeyString(takeKey()); }

KeyCode waitKey() {
    KeyCode code;
    do {
        code = takeKey();
        pause(waitKeyPollMs);
    } while (code == 0);
    return code;
}

void sleepMs(std::int32_t ms) {
    if (ms == -1) {
        while (!takeKeyArrived()) pause(longSleepStepMs);
        return;
    }
    if (ms < 0) return;
    if (ms < longSleepMinMs) {
        if (ms > 0) pause(ms);
        return;
    }
    do {
        if (takeKeyArrived()) return;
        ms -= longSleepStepMs;
        pause(longSleepStepMs);
    } while (ms > longSleepStepMs);
    if (ms > 0) pause(ms);
}

}  // namespace brask
