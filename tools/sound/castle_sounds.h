// The sample castle's event sounds, synthesised: each is plain arithmetic on a fixed-seed noise
// source, so the same name always gives the same samples. Any thread.
#pragma once

#include <span>
#include <string_view>

#include "tools/sound/soundgen.h"

namespace brask::soundgen {

struct CastleSound {
    std::string_view name;         // the base name the castle's game.txt uses
    std::string_view description;  // for the tool's usage text
    Sound (*make)();
};

// One for each of layout::builtInSoundNames, in that order: mono, 44,100 Hz, peaks below full scale, each within a few
// decibels of the castle tune's loudness.
std::span<const CastleSound> castleSounds();

}  // namespace brask::soundgen
