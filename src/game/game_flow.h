// The program's spine: start-up, then the title / play / game-over cycle. Game's thread.
#pragma once

#include <string_view>

namespace brask {

bool isQuitKey(std::string_view key);

// Runs the whole program: start-up, then the title / play / game-over cycle until a quit key.
// Returns the exit status: 0 after a quit key, 1 when start-up failed.
int runGame();

}  // namespace brask
