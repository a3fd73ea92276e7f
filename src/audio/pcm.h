// The output format: 44,100 stereo frames per second of 16-bit samples, and the one rule for
// turning the float mix into them. Pure; any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace brask::audio {

inline constexpr int outputRate = 44100;  // frames per second of everything the mixer adds up

// Full scale is 1.0. The sum is clipped to -1 .. 1 (a loud moment flattens instead of wrapping
// round), scaled by 32767 and rounded to the nearest integer, ties to even. NaN becomes silence.
inline std::int16_t toPcm16(float value) {
    if (value >= 1.0f) return 32767;
    if (value <= -1.0f) return -32767;
    if (value != value) return 0;
    return static_cast<std::int16_t>(std::lrintf(value * 32767.0f));
}

}  // namespace brask::audio
