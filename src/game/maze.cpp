// The player's place in the maze and the cursor keys that move it.
#include "game/maze.h"

#include "game/castle_layout.h"
#include "keyboard/keyboard.h"

namespace brask {

namespace {

constexpr char upKey = 'H';
constexpr char downKey = 'P';
constexpr char leftKey = 'K';
constexpr char rightKey = 'M';

// A facing outside 0..3 has no direction to step in. The sum is formed in 64 bits: a start read
// from the data file may lie anywhere in the 32-bit range.
bool tryStep(PlayerState& player, const MazeGrid& grid, int sign) {
    if (!layout::isFacing(player.facing)) return false;
    const layout::Step step = layout::forwardStep[player.facing];
    const std::int64_t x = std::int64_t{player.x} + sign * step.dx;
    const std::int64_t y = std::int64_t{player.y} + sign * step.dy;
    if (x < 0 || x >= gridWidth || y < 0 || y >= gridHeight) return false;
    if (!isWalkable(grid, static_cast<int>(x), static_cast<int>(y))) return false;
    player.x = static_cast<std::int32_t>(x);
    player.y = static_cast<std::int32_t>(y);
    return true;
}

}  // namespace

// Cells outside the grid are never walkable, so a step outward from a border cell does nothing.
bool isWalkable(const MazeGrid& grid, int x, int y) {
    if (x < 0 || x >= gridWidth || y < 0 || y >= gridHeight) return false;
    return grid.at(x, y) != 0;
}

bool isShowablePosition(const MazeGrid& grid, const PlayerState& player) {
    return isWalkable(grid, player.x, player.y) && layout::isFacing(player.facing);
}

bool applyMoveKey(PlayerState& player, const MazeGrid& grid, std::string_view key) {
    if (key.size() != 2 || key[0] != extendedKeyPrefix) return false;
    switch (key[1]) {
        case upKey: return tryStep(player, grid, +1);
        case downKey: return tryStep(player, grid, -1);
        case leftKey: player.facing = layout::leftOf(player.facing); return true;
        case rightKey: player.facing = layout::rightOf(player.facing); return true;
        default: return false;
    }
}

}  // namespace brask
