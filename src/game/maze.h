// The maze and the player's moves in it: which cells can be walked on and what a cursor key does.
// Pure functions over the grid; any thread.
#pragma once

#include <string_view>

#include "game/game.h"

namespace brask {

// True when (x, y) lies inside the grid and its value is not 0.
bool isWalkable(const MazeGrid& grid, int x, int y);

// Applies a cursor key string to the player. Returns true when the player stepped or turned.
bool applyMoveKey(PlayerState& player, const MazeGrid& grid, std::string_view key);

// True when the player's cell and facing have a view picture: inside the grid, walkable, facing
// 0..3.
bool isShowablePosition(const MazeGrid& grid, const PlayerState& player);

}  // namespace brask
