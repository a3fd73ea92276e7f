// The desktop game played with a gamepad: the real game (runGame, the real key queue, audio on
// SDL's dummy driver, the pads through SDL's game controller subsystem) on the headless display,
// walked once with keys and once with SDL's virtual game controller; every frame must be the same,
// and the pad's B button must end the game as Escape does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "display/headless/headless.h"
#include "files/files.h"
#include "game/game_flow.h"
#include "keyboard/key_post.h"

namespace brask {

// The game finds its castle beside its program: the sample castle.
std::string files::executablePath() { return std::string(BRASK_SAMPLE_CASTLE) + "/brask"; }

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A frame after the first `presentsBefore`, then none for a while: the game's answer to a press.
bool waitForQuiet(int presentsBefore) {
    const auto deadline = Clock::now() + 20s;
    int seen = -1;
    auto since = Clock::now();
    while (Clock::now() < deadline) {
        const int presents = headless::presentCount();
        if (presents != seen || presents <= presentsBefore) {
            seen = presents;
            since = Clock::now();
        } else if (Clock::now() - since >= 500ms) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<Colour> frame() {
    const Image& shown = headless::visibleFrame();
    std::vector<Colour> pixels;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) pixels.push_back(shown.at(x, y));
    }
    return pixels;
}

// Runs the game, makes each press in turn and keeps the frame after it (the title first); then
// `end` must end the game within ten seconds.
std::vector<std::vector<Colour>> play(const std::vector<std::function<void()>>& presses, const std::function<void()>& end) {
    bool ended = false;
    std::thread game([&ended] {
        runGame();
        ended = true;
    });
    std::vector<std::vector<Colour>> frames;
    if (waitForQuiet(0)) frames.push_back(frame());
    for (const auto& press : presses) {
        const int presents = headless::presentCount();
        press();
        if (!waitForQuiet(presents)) break;
        frames.push_back(frame());
    }
    end();
    const auto deadline = Clock::now() + 10s;
    while (!ended && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    if (!ended) {
        ADD_FAILURE() << "the game did not end";
        std::_Exit(1);
    }
    game.join();
    return frames;
}

TEST(GamepadGame, APadWalksAsTheKeysDoAndItsBButtonEndsTheGame) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr);

    // The key, and the control that stands for it, held a tenth of a second.
    const auto button = [pad](SDL_GameControllerButton which) {
        return [pad, which] {
            SDL_JoystickSetVirtualButton(pad, which, 1);
            std::this_thread::sleep_for(100ms);
            SDL_JoystickSetVirtualButton(pad, which, 0);
        };
    };
    const auto stick = [pad](SDL_GameControllerAxis which, Sint16 value) {
        return [pad, which, value] {
            SDL_JoystickSetVirtualAxis(pad, which, value);
            std::this_thread::sleep_for(100ms);
            SDL_JoystickSetVirtualAxis(pad, which, 0);
        };
    };
    const struct {
        KeyCode key;
        std::function<void()> control;
    } walk[] = {
        {13, button(SDL_CONTROLLER_BUTTON_A)},
        {257, button(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {259, stick(SDL_CONTROLLER_AXIS_LEFTX, -32768)},
        {257, stick(SDL_CONTROLLER_AXIS_LEFTY, -32768)},
        {257, button(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {259, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
        {260, stick(SDL_CONTROLLER_AXIS_LEFTX, 32767)},
        {258, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
        {260, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
    };
    std::vector<std::function<void()>> keys;
    std::vector<std::function<void()>> controls;
    for (const auto& step : walk) {
        keys.push_back([key = step.key] { postKey(key); });
        controls.push_back(step.control);
    }
    // The game takes pads up once its sound has started, a moment after the title shows: the first
    // press waits until the game has the pad open.
    controls.front() = [first = controls.front(), id = SDL_JoystickInstanceID(pad)] {
        const auto deadline = Clock::now() + 10s;
        while (SDL_GameControllerFromInstanceID(id) == nullptr && Clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        first();
    };
    const auto byKeys = play(keys, [] { postKey(27); });
    const auto byPad = play(controls, button(SDL_CONTROLLER_BUTTON_B));

    ASSERT_EQ(byKeys.size(), std::size(walk) + 1);
    ASSERT_EQ(byPad.size(), byKeys.size());
    for (std::size_t i = 0; i < byKeys.size(); ++i) EXPECT_TRUE(byPad[i] == byKeys[i]) << "frame " << i;
    // The walk shows more than one picture, or the comparison proves nothing.
    EXPECT_NE(byKeys[1], byKeys[2]);
    EXPECT_NE(byKeys[2], byKeys[3]);

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
}  // namespace brask
