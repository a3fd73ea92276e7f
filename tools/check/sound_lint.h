// The castle's tune and sounds as the player would hear them: a tune libopenmpt cannot load (the
// game then plays without music), tunes and sounds cut short, and sounds that are silent or clip. Reads the files; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/check/castle_check.h"

namespace brask::check {

// The loudest sample of a decoded sound and how many reach full scale (1.0), where the game's
// output flattens them.
struct SoundLevel {
    double peak = 0.0;
    std::size_t clipped = 0;
};

// What is wrong with a sound of that level, or nothing. Pure.
std::optional<std::string> levelProblem(const SoundLevel& level);

// Warnings for the tune and for every Ogg file in the castle's sfx/, by file name.
void checkTuneAndSounds(const std::string& castleDirectory, std::vector<Warning>& warnings);

}  // namespace brask::check
