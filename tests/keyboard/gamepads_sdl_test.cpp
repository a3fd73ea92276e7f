// The desktop's gamepads through the real SDL: a virtual game controller (SDL's own stand-in for a
// plugged-in pad) is attached while the game's pad reading runs, its controls are moved, and the
// keys must arrive in the key queue as the keyboard's would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "keyboard/key_post.h"
#include "keyboard/keyboard.h"

namespace brask {
namespace {

using namespace std::chrono_literals;

void drainQueue() {
    while (takeKey() != 0) {
    }
}

// The next queued code, or 0 when none comes within `limit` (generous: the machine may be busy).
KeyCode nextKey(std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const KeyCode code = takeKey()) return code;
        std::this_thread::sleep_for(2ms);
    }
    return 0;
}

class SdlGamepadsTest : public testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The virtual pad lives in the joystick subsystem, which the test holds up itself: the
        // game's reading takes it up on a thread of its own.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        drainQueue();
        startGamepads();
        // Attached after the reading started: a pad plugged in during the game is taken up.
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(device_));
    }
    void TearDown() override {
        stopGamepads();
        if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        drainQueue();
    }

    // The virtual pad's state changes take effect at SDL's next update, which the reading does.
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis which, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, which, value); }

    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlGamepadsTest, EachControlPostsItsKeyOnce) {
    const struct {
        SDL_GameControllerButton button;
        KeyCode key;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 257},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 258},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 259}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 260},
        {SDL_CONTROLLER_BUTTON_A, 13},          {SDL_CONTROLLER_BUTTON_START, 13},
        {SDL_CONTROLLER_BUTTON_B, 27},          {SDL_CONTROLLER_BUTTON_BACK, 27},
    };
    for (const auto& b : buttons) {
        button(b.button, true);
        EXPECT_EQ(nextKey(), b.key) << "button " << b.button;
        button(b.button, false);
        std::this_thread::sleep_for(60ms);  // let go before its repeat could come
        EXPECT_EQ(takeKey(), 0) << "button " << b.button << " posted more than once";
    }
    const struct {
        SDL_GameControllerAxis axis;
        Sint16 value;
        KeyCode key;
    } sticks[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, 257}, {SDL_CONTROLLER_AXIS_LEFTY, 32767, 258},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, 259}, {SDL_CONTROLLER_AXIS_LEFTX, 32767, 260},
    };
    for (const auto& s : sticks) {
        axis(s.axis, s.value);
        EXPECT_EQ(nextKey(), s.key) << "axis " << s.axis << " at " << s.value;
        axis(s.axis, 0);
        std::this_thread::sleep_for(60ms);
        EXPECT_EQ(takeKey(), 0);
    }
    // The right stick and the shoulders are no keys.
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_EQ(nextKey(300ms), 0);
}

TEST_F(SdlGamepadsTest, HeldRepeatsUntilThePadIsPulledOut) {
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(nextKey(), 260);
    // Held past the repeat delay: more of the same key, as a held keyboard key gives.
    std::this_thread::sleep_for(900ms);
    std::vector<KeyCode> repeats;
    while (const KeyCode code = takeKey()) repeats.push_back(code);
    EXPECT_GE(repeats.size(), 2u);
    for (KeyCode code : repeats) EXPECT_EQ(code, 260);
    // Pulled out while held: the repeat stops.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(device_);
    device_ = -1;
    std::this_thread::sleep_for(100ms);
    drainQueue();
    EXPECT_EQ(nextKey(300ms), 0);
}

}  // namespace
}  // namespace brask
