// Gamepads as keys: which control of a pad stands for which key, and how held controls become key
// presses over time. Plain code over plain values, built on every platform; each platform's reading
// of its pads (sdl/, web/) turns what it sees into PadInputs and posts what padStep gives.
//
// Any thread; no state of its own (a PadRepeat belongs to the one caller that steps it).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "keyboard/keyboard.h"

namespace brask {

// The controls of a pad that mean something to the game, by their place on the pad, not by any
// platform's numbering. The stick counts as pressed in a direction past half its travel.
enum class PadInput : std::uint8_t {
    dpadUp, dpadDown, dpadLeft, dpadRight,
    stickUp, stickDown, stickLeft, stickRight,
    south,   // the bottom face button (A, Cross)
    east,    // the right face button (B, Circle)
    start,
    select,  // Back, Share, View
};
inline constexpr int padInputCount = 12;

// The set of controls held at one moment, bit (1 << PadInput).
using PadInputs = std::uint32_t;
constexpr PadInputs padBit(PadInput input) { return PadInputs{1} << static_cast<int>(input); }

struct PadBinding {
    PadInput input;
    KeyCode key;  // as the keyboard posts it (key_post.h)
};

// The D-pad and the left stick are the cursor keys; the bottom face button and Start are Return,
// the right face button and Select are Escape.
inline constexpr std::array<PadBinding, padInputCount> padBindings{{
    {PadInput::dpadUp, 257},    {PadInput::dpadDown, 258},   {PadInput::dpadLeft, 259},
    {PadInput::dpadRight, 260}, {PadInput::stickUp, 257},    {PadInput::stickDown, 258},
    {PadInput::stickLeft, 259}, {PadInput::stickRight, 260}, {PadInput::south, 13},
    {PadInput::start, 13},      {PadInput::east, 27},        {PadInput::select, 27},
}};

// A held key repeats as a held keyboard key does on a common desktop: after half a second, then
// about 30 times a second.
inline constexpr std::int64_t padRepeatDelayMs = 500;
inline constexpr std::int64_t padRepeatIntervalMs = 33;

// The stick's directions for axis values in -1..1 (x right, y down, as both the browser and SDL
// give them): past half the travel on an axis counts as pressed that way.
PadInputs stickInputs(double x, double y);

// A pad in the browser's standard mapping (the Gamepad API's "standard"): buttons 12 to 15 the
// D-pad, 0 south, 1 east, 8 select, 9 start; axes 0 and 1 the left stick. Buttons or axes the
// pad lacks count as not held.
PadInputs standardMappingInputs(std::span<const bool> buttonsPressed, std::span<const double> axes);

// What one caller remembers between steps: the keys held last time, and the repeating one.
struct PadRepeat {
    std::vector<KeyCode> held;
    KeyCode repeating = 0;
    std::int64_t nextRepeatMs = 0;
};

// The keys to post for `inputs` held at `nowMs` (any steady clock, in milliseconds): each key that
// became held posts once at once, in padBindings order; the last of them repeats while it stays
// held, padRepeatDelayMs after its press and then every padRepeatIntervalMs (one repeat a step at
// most: a late step does not make up for lost time, so a stall never floods the queue). A key let
// go stops repeating; another key still held does not start to.
std::vector<KeyCode> padStep(PadRepeat& state, PadInputs inputs, std::int64_t nowMs);

}  // namespace brask
