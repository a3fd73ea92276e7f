// A tiny four-channel ProTracker module written from scratch: music whose every byte the caller
// controls, for tests and benchmarks of the music player. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace brask::soundgen {

struct ModuleNote {
    int row;      // 0 .. 63
    int channel;  // 0 .. 3
    int period;   // Amiga period, e.g. 428 for C-2; 0 for no new note
    int sample;   // 1 .. 31, or 0 for none
    int effect;   // 0 .. 15
    int param;    // 0 .. 255
};

struct ModuleSong {
    std::vector<std::int8_t> sample;  // sample 1, looped whole
    int volume = 64;                  // 0 .. 64
    std::vector<ModuleNote> notes;    // all in one pattern, played once per pass
};

// The bytes of an "M.K." module with one pattern played once; the first row sets `speed` ticks per
// row at 125 beats per minute (a tick is 20 ms).
std::vector<std::uint8_t> writeProTrackerModule(const ModuleSong& song, int speed);

// A short tune with a looping square wave: eight notes on two channels, speed 1, so one pass of its
// 64 rows lasts 1.28 s.
ModuleSong squareWaveTune();
inline constexpr double squareWaveTuneSeconds = 64 * 0.02;

}  // namespace brask::soundgen
