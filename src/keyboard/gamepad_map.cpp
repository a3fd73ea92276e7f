// Gamepad controls to keys: the table in gamepad_map.h, and the repeat of held keys.
#include "keyboard/gamepad_map.h"

#include <algorithm>

namespace brask {
namespace {

// Inclusive on both sides: an axis at exactly 0.5 or -0.5 already counts as pressed.
constexpr double stickPressed = 0.5;

// The standard mapping's button numbers for the controls the game uses.
struct StandardButton {
    std::size_t index;
    PadInput input;
};
constexpr std::array<StandardButton, 8> standardButtons{{
    {12, PadInput::dpadUp}, {13, PadInput::dpadDown}, {14, PadInput::dpadLeft}, {15, PadInput::dpadRight},
    {0, PadInput::south},   {1, PadInput::east},      {8, PadInput::select},    {9, PadInput::start},
}};
constexpr std::size_t standardStickX = 0;
constexpr std::size_t standardStickY = 1;

// The distinct keys `inputs` hold down, in padBindings order.
std::vector<KeyCode> heldKeys(PadInputs inputs) {
    std::vector<KeyCode> keys;
    for (const PadBinding& binding : padBindings) {
        if ((inputs & padBit(binding.input)) == 0) continue;
        // Controls share keys: D-pad up and stick up both give 257. Listed twice, it would be
        // posted twice by padStep for one press.
        if (std::find(keys.begin(), keys.end(), binding.key) == keys.end()) keys.push_back(binding.key);
    }
    return keys;
}

bool contains(const std::vector<KeyCode>& keys, KeyCode key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

PadInputs stickInputs(double x, double y) {
    PadInputs inputs = 0;
    // Each axis is judged alone, so a diagonal such as (0.7, -0.7) sets both stickRight and
    // stickUp.
    if (x <= -stickPressed) inputs |= padBit(PadInput::stickLeft);
    if (x >= stickPressed) inputs |= padBit(PadInput::stickRight);
    if (y <= -stickPressed) inputs |= padBit(PadInput::stickUp);
    if (y >= stickPressed) inputs |= padBit(PadInput::stickDown);
    return inputs;
}

PadInputs standardMappingInputs(std::span<const bool> buttonsPressed, std::span<const double> axes) {
    PadInputs inputs = 0;
    for (const StandardButton& button : standardButtons) {
        if (button.index < buttonsPressed.size() && buttonsPressed[button.index]) inputs |= padBit(button.input);
    }
    // A missing axis reads as centred, which presses no direction.
    const double x = standardStickX < axes.size() ? axes[standardStickX] : 0.0;
    const double y = standardStickY < axes.size() ? axes[standardStickY] : 0.0;
    return inputs | stickInputs(x, y);
}

std::vector<KeyCode> padStep(PadRepeat& state, PadInputs inputs, std::int64_t nowMs) {
    std::vector<KeyCode> keys = heldKeys(inputs);
    std::vector<KeyCode> posts;
    for (KeyCode key : keys) {
        // Compared by key, not by control: going from D-pad up to stick up between two steps is no
        // new press.
        if (contains(state.held, key)) continue;
        posts.push_back(key);
        state.repeating = key;
        state.nextRepeatMs = nowMs + padRepeatDelayMs;
    }
    // Looks at this step's keys, so a release ends the repeat before the check below could post it
    // once more.
    if (state.repeating != 0 && !contains(keys, state.repeating)) state.repeating = 0;
    if (posts.empty() && state.repeating != 0 && nowMs >= state.nextRepeatMs) {
        posts.push_back(state.repeating);
        // Counted from now, not from the time it was due: a key pressed at 1000 is due at 1500;
        // stepped at 1504, it is next due at 1537.
        state.nextRepeatMs = nowMs + padRepeatIntervalMs;
    }
    // Must come last: the loop above needs the previous step's keys to tell new presses from held
    // ones.
    state.held = std::move(keys);
    return posts;
}

}  // namespace brask
