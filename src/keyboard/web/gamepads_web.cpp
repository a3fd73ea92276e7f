// The page's gamepads (the Gamepad API, through emscripten's html5 calls): read at every animation
// frame on the page's thread while the game waits, posted into the key queue as the keys are; not
// read while the page is hidden, as the browser then runs no frames. Pads in the standard mapping
// only: others number their buttons as they like.
#include <emscripten/html5.h>

#include <cstring>
#include <span>

#include "keyboard/gamepad_map.h"
#include "keyboard/key_post.h"

namespace brask {
namespace {

bool reading = false;
PadRepeat repeat;

PadInputs padInputs(const EmscriptenGamepadEvent& pad) {
    if (!pad.connected || std::strcmp(pad.mapping, "standard") != 0) return 0;
    bool pressed[64] = {};
    const int buttons = pad.numButtons < 64 ? pad.numButtons : 64;
    for (int i = 0; i < buttons; ++i) pressed[i] = pad.digitalButton[i] != 0;
    const int axes = pad.numAxes < 64 ? pad.numAxes : 64;
    return standardMappingInputs(std::span<const bool>(pressed, static_cast<std::size_t>(buttons)),
                                 std::span<const double>(pad.axis, static_cast<std::size_t>(axes)));
}

// One animation frame's look at the pads; false ends the frames' calls.
EM_BOOL poll(double nowMs, void*) {
    if (!reading) return EM_FALSE;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return EM_TRUE;
    PadInputs inputs = 0;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS) inputs |= padInputs(pad);
    }
    for (KeyCode key : padStep(repeat, inputs, static_cast<std::int64_t>(nowMs))) postKey(key);
    return EM_TRUE;
}

}  // namespace

void startGamepads() {
    if (reading) return;
    reading = true;
    emscripten_request_animation_frame_loop(poll, nullptr);
}

void stopGamepads() { reading = false; }

}  // namespace brask
