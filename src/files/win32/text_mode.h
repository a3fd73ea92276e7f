// The system's text mode of Windows as a pure function over bytes, so that tests call it on any
// platform: CR LF becomes LF, a CR followed by anything else stays, and a byte 26 ends the data.
// Any thread may call it; it keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brask::files {

struct TextModeStep {
    std::size_t consumed = 0;  // stored bytes used up; the next call starts after them
    std::size_t produced = 0;  // text bytes written to the output
    bool ended = false;        // a byte 26 was reached: the data ends there
};

inline constexpr std::uint8_t textEndByte = 26;

// Translates stored bytes into `out` until either runs out. A CR that is the last stored byte is
// held back (not consumed) so that a CR LF split between two reads still becomes LF, unless
// `storedEndsFile` says no byte follows it.
TextModeStep translateTextMode(std::span<const std::uint8_t> stored, bool storedEndsFile, std::span<std::uint8_t> out);

}  // namespace brask::files
