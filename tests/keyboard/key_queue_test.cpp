// The key queue and the sleeps. The queue is one per program, so every test starts by emptying it.
// Timing checks use lower bounds that sleeping guarantees; that a wait was ended by a key is
// shown by a wait that would otherwise last far longer than the test's generous limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "keyboard/key_post.h"

namespace brask {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void drainQueue() {
    while (takeKey() != 0) {
    }
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Posts `code` from another thread after `delay`.
std::thread postLater(KeyCode code, milliseconds delay) {
    return std::thread([code, delay] {
        std::this_thread::sleep_for(delay);
        postKey(code);
    });
}

TEST(KeyQueue, EmptyQueuePollsEmptyString) {
    drainQueue();
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(takeKey(), 0);
}

TEST(KeyQueue, KeysComeOutInPostOrder) {
    drainQueue();
    postKey('a');
    postKey(257);
    postKey('b');
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), "\xffH");
    EXPECT_EQ(pollKey(), "b");
    EXPECT_EQ(pollKey(), "");
}

TEST(KeyQueue, SixteenPostsKeepTheNewestFifteen) {
    drainQueue();
    for (KeyCode code = 1; code <= 16; ++code) postKey(code);
    std::vector<KeyCode> taken;
    for (KeyCode code; (code = takeKey()) != 0;) taken.push_back(code);
    std::vector<KeyCode> expected;
    for (KeyCode code = 2; code <= 16; ++code) expected.push_back(code);
    EXPECT_EQ(taken, expected);
}

TEST(KeyQueue, ManyOverflowsStillKeepTheNewestFifteen) {
    drainQueue();
    for (KeyCode code = 1; code <= 100; ++code) postKey(code);
    for (KeyCode expected = 86; expected <= 100; ++expected) EXPECT_EQ(takeKey(), expected);
    EXPECT_EQ(takeKey(), 0);
}

TEST(KeyQueue, QueuedZeroIsConsumedAsEmptyString) {
    drainQueue();
    postKey(0);
    postKey('x');
    EXPECT_EQ(pollKey(), "");
    EXPECT_EQ(pollKey(), "x");
}

TEST(KeyQueue, ConcurrentPostsAreTakenInOrderWithoutRepeats) {
    drainQueue();
    constexpr KeyCode last = 20000;
    std::thread poster([] {
        for (KeyCode code = 1; code <= last; ++code) postKey(code);
    });
    // Drops only ever remove the oldest codes, so whatever is taken must rise strictly, and the
    // newest code must be there at the end.
    std::vector<KeyCode> taken;
    auto start = Clock::now();
    while ((taken.empty() || taken.back() != last) && msSince(start) < 20000) {
        if (KeyCode code = takeKey(); code != 0) taken.push_back(code);
    }
    poster.join();
    for (KeyCode code; (code = takeKey()) != 0;) taken.push_back(code);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), last);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        ASSERT_LT(taken[i - 1], taken[i]) << "at position " << i;
    }
}

struct KeyStringCase {
    KeyCode code;
    std::string expected;
};

TEST(KeyQueue, ToKeyStringTable) {
    const std::vector<KeyStringCase> cases = {
        {0, ""},
        {1, "\x01"},
        {13, "\r"},
        {27, "\x1b"},
        {'A', "A"},
        {127, "\x7f"},
        {255, "\xff"},
        {256, "\xffk"},
        {257, "\xffH"},
        {258, "\xffP"},
        {259, "\xffK"},
        {260, "\xffM"},
        {261, "\xffR"},
        {262, "\xffS"},
        {267, "\xff;"},
        {276, "\xff" "D"},
        {72 * 256 + 255, "\xffH"},
        {104 * 256 + 255, "\xffh"},
        {107 * 256 + 255, "\xffk"},
        {255 * 256 + 255, "\xff\xff"},
        {277, ""},
        {300, ""},
        {-1, ""},
        {0x100FF, ""},
    };
    for (const KeyStringCase& c : cases) {
        EXPECT_EQ(toKeyString(c.code), c.expected) << "code " << c.code;
    }
}

TEST(KeyQueue, WaitKeyReturnsTheQueuedRawCodeWithoutPausing) {
    drainQueue();
    postKey(107 * 256 + 255);
    // Nothing waits once the key is there: a second call on an empty queue would block, so the
    // first must have returned with the key and left nothing behind.
    auto taken = std::async(std::launch::async, [] { return waitKey(); });
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(taken.get(), 107 * 256 + 255);
    EXPECT_EQ(takeKey(), 0);
}

TEST(KeyQueue, WaitKeyBlocksUntilAKeyIsPostedAndSkipsQueuedZero) {
    drainQueue();
    postKey(0);
    auto start = Clock::now();
    std::thread poster = postLater(258, milliseconds(80));
    EXPECT_EQ(waitKey(), 258);
    EXPECT_GE(msSince(start), 80);
    poster.join();
    EXPECT_EQ(takeKey(), 0);
}

// A key posted while the game's thread waits for one is taken by that wait, not by a later look:
// the wait is woken by the post. Many rounds, each with the post at another moment.
TEST(KeyQueue, WaitKeyIsWokenByEachPost) {
    drainQueue();
    for (int round = 0; round < 50; ++round) {
        std::thread poster = postLater(300 + round, milliseconds(round % 5));
        EXPECT_EQ(waitKey(), 300 + round);
        poster.join();
    }
    EXPECT_EQ(takeKey(), 0);
}

TEST(Sleep, ShortSleepWithoutKeysRunsItsWholeLength) {
    drainQueue();
    for (int ms : {1, 10, 40}) {
        auto start = Clock::now();
        sleepMs(ms);
        EXPECT_GE(msSince(start), ms) << "sleepMs(" << ms << ")";
    }
}

// The main loop's sleep: a key posted during it ends it, and the key, and its arrival, are left
// for the loop's next take. Checked through the sleep's end, not its length: a one-hour sleep
// that returns at all was ended by the key.
TEST(Sleep, KeyPostedDuringAShortSleepEndsItAndStaysQueued) {
    drainQueue();
    auto sleeper = std::async(std::launch::async, [] { sleepMs(99); });
    std::this_thread::sleep_for(milliseconds(5));
    postKey('k');
    EXPECT_EQ(sleeper.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The arrival is still set: an until-key sleep returns at once, and the key is there.
    auto untilKey = std::async(std::launch::async, [] { sleepMs(-1); });
    EXPECT_EQ(untilKey.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pollKey(), "k");
}

TEST(Sleep, ShortSleepEndsAtOnceWhileAnUntakenKeyHasArrived) {
    drainQueue();
    postKey('k');
    // Without the key each of these would take 99 s in all.
    auto sleeps = std::async(std::launch::async, [] {
        for (int i = 0; i < 1000; ++i) sleepMs(99);
    });
    EXPECT_EQ(sleeps.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(pollKey(), "k");
    auto start = Clock::now();
    sleepMs(20);  // taken: the next short sleep runs its length again
    EXPECT_GE(msSince(start), 20);
}

TEST(Sleep, LongSleepRunsItsWholeLengthWithoutKeys) {
    drainQueue();
    for (int ms : {100, 120, 150}) {
        auto start = Clock::now();
        sleepMs(ms);
        EXPECT_GE(msSince(start), ms) << "sleepMs(" << ms << ")";
    }
}

TEST(Sleep, LongSleepReturnsAtOnceWhenAKeyHasArrived) {
    drainQueue();
    postKey('q');
    auto start = Clock::now();
    sleepMs(1000);
    EXPECT_LT(msSince(start), 500);
    EXPECT_EQ(pollKey(), "q");
}

TEST(Sleep, LongSleepEndsSoonAfterAKeyArrives) {
    drainQueue();
    auto start = Clock::now();
    std::atomic<long long> postedAt{-1};
    std::thread poster([&] {
        std::this_thread::sleep_for(milliseconds(20));
        postKey('w');
        postedAt = msSince(start);
    });
    sleepMs(1000);
    long long elapsed = msSince(start);
    poster.join();
    // Measured against the moment of the post, so a descheduled thread cannot make it fail: not
    // before the key, and soon after it (with room for a loaded machine), long before the full
    // second.
    EXPECT_GE(elapsed, 20) << "returned before any key was posted";
    EXPECT_LT(elapsed, postedAt + 300) << "key posted at " << postedAt << " ms";
    EXPECT_LT(elapsed, 600);
    EXPECT_EQ(pollKey(), "w");
}

TEST(Sleep, TakeClearsArrivalSoUntilKeySleepWaitsForANewOne) {
    drainQueue();
    postKey('a');
    EXPECT_EQ(takeKey(), 'a');
    auto start = Clock::now();
    std::thread poster = postLater('b', milliseconds(120));
    sleepMs(-1);
    EXPECT_GE(msSince(start), 120);
    poster.join();
    EXPECT_EQ(pollKey(), "b");
}

TEST(Sleep, UntilKeyCheckConsumesTheArrivalButNotTheKey) {
    drainQueue();
    postKey('z');
    sleepMs(-1);  // returns at once
    auto start = Clock::now();
    sleepMs(150);  // the flag is gone, so this one runs its full length
    EXPECT_GE(msSince(start), 150);
    EXPECT_EQ(pollKey(), "z");
}

TEST(Sleep, OtherNegativeValuesReturnAtOnceEvenWithoutKeys) {
    drainQueue();
    for (int ms : {-2, -50, -1000000}) {
        auto done = std::async(std::launch::async, [ms] { sleepMs(ms); });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << ms;
    }
}

}  // namespace
}  // namespace brask
