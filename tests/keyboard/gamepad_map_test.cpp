// Gamepad controls as keys: the stick's directions, the browser's standard mapping and the repeat of
// held controls, each over plain values.
#include <gtest/gtest.h>

#include <vector>

#include "keyboard/gamepad_map.h"

namespace brask {
namespace {

constexpr KeyCode up = 257, down = 258, left = 259, right = 260, enter = 13, escape = 27;

PadInputs bits(std::initializer_list<PadInput> inputs) {
    PadInputs all = 0;
    for (PadInput input : inputs) all |= padBit(input);
    return all;
}

TEST(GamepadMap, EveryControlStandsForItsKey) {
    const struct {
        PadInput input;
        KeyCode key;
    } cases[] = {
        {PadInput::dpadUp, up},     {PadInput::dpadDown, down},     {PadInput::dpadLeft, left},
        {PadInput::dpadRight, right}, {PadInput::stickUp, up},      {PadInput::stickDown, down},
        {PadInput::stickLeft, left}, {PadInput::stickRight, right}, {PadInput::south, enter},
        {PadInput::start, enter},   {PadInput::east, escape},       {PadInput::select, escape},
    };
    for (const auto& c : cases) {
        PadRepeat repeat;
        EXPECT_EQ(padStep(repeat, padBit(c.input), 0), std::vector<KeyCode>{c.key})
            << "input " << static_cast<int>(c.input);
    }
}

TEST(GamepadMap, StickCountsPastHalfItsTravel) {
    const struct {
        double x, y;
        PadInputs expected;
    } cases[] = {
        {0.0, 0.0, 0},
        {0.49, -0.49, 0},
        {0.5, 0.0, bits({PadInput::stickRight})},
        {-1.0, 0.0, bits({PadInput::stickLeft})},
        {0.0, -0.7, bits({PadInput::stickUp})},
        {0.0, 1.0, bits({PadInput::stickDown})},
        {-0.8, 0.9, bits({PadInput::stickLeft, PadInput::stickDown})},
    };
    for (const auto& c : cases) EXPECT_EQ(stickInputs(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(GamepadMap, StandardMappingButtonsAndAxes) {
    const struct {
        std::vector<int> pressed;  // button numbers, of a pad with 17
        std::vector<double> axes;
        PadInputs expected;
    } cases[] = {
        {{}, {0, 0, 0, 0}, 0},
        {{12}, {0, 0}, bits({PadInput::dpadUp})},
        {{13, 14, 15}, {}, bits({PadInput::dpadDown, PadInput::dpadLeft, PadInput::dpadRight})},
        {{0, 1, 8, 9}, {}, bits({PadInput::south, PadInput::east, PadInput::select, PadInput::start})},
        // Shoulders, triggers, the other face buttons and the right stick mean nothing.
        {{2, 3, 4, 5, 6, 7, 10, 11, 16}, {0, 0, 1, -1}, 0},
        {{}, {0.0, -0.9, 0, 0}, bits({PadInput::stickUp})},
        {{}, {0.9}, bits({PadInput::stickRight})},  // a pad with one axis
    };
    for (const auto& c : cases) {
        bool buttons[17] = {};
        for (int i : c.pressed) buttons[i] = true;
        EXPECT_EQ(standardMappingInputs(buttons, c.axes), c.expected) << "case " << &c - cases;
    }
    // A pad with fewer buttons than the D-pad's numbers: nothing read past its end.
    const bool few[2] = {true, false};
    EXPECT_EQ(standardMappingInputs(few, {}), bits({PadInput::south}));
}

// The keys posted at each step of a scripted hold, against what a held keyboard key gives.
TEST(GamepadMap, PressPostsAtOnceAndHoldRepeatsAsAKey) {
    using Keys = std::vector<KeyCode>;
    const PadInputs upHeld = bits({PadInput::dpadUp});
    const struct {
        std::int64_t ms;
        PadInputs inputs;
        Keys expected;
    } steps[] = {
        {0, 0, {}},
        {10, upHeld, {up}},                                      // touch-down acts
        {20, upHeld, {}},                                        // held: nothing yet
        {509, upHeld, {}},                                       // just before the delay ends
        {510, upHeld, {up}},                                     // the first repeat
        {530, upHeld, {}},
        {543, upHeld, {up}},                                     // then every 33 ms
        {2000, upHeld, {up}},                                    // a late step: one, not forty
        {2010, upHeld | bits({PadInput::stickUp}), {}},          // the same key twice is held once
        {2020, upHeld | bits({PadInput::south}), {enter}},       // another press posts, and repeats
        {2030, upHeld, {}},                                      // Return let go: no repeat of up
        {3000, upHeld, {}},
        {3010, 0, {}},
        {3020, bits({PadInput::dpadLeft, PadInput::east}), {left, escape}},  // both, table order
        {3530, bits({PadInput::dpadLeft, PadInput::east}), {escape}},        // the last one repeats
    };
    PadRepeat repeat;
    for (const auto& step : steps) {
        EXPECT_EQ(padStep(repeat, step.inputs, step.ms), step.expected) << "at " << step.ms << " ms";
    }
}

}  // namespace
}  // namespace brask
