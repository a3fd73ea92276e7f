// Movement through the maze: the turn and neighbour tables, walls, the border and bad data.
#include <gtest/gtest.h>

#include "game/maze.h"

namespace brask {
namespace {

// Gives applyMoveKey a player, a grid and a key, then checks its bool result and what it did to
// the player in place. Up steps ahead and down steps back with the facing kept, while left adds
// one to the facing and right takes one away, modulo 4. Facing 0 looks toward smaller y, 1 toward
// smaller x, 2 toward larger y and 3 toward larger x. A step needs a walkable target cell inside
// the grid; a turn needs no cell at all.
const std::string up = "\xff" "H";
const std::string down = "\xff" "P";
const std::string left = "\xff" "K";
const std::string right = "\xff" "M";

MazeGrid openGrid() {
    MazeGrid grid;
    // With each cell walkable, only the border can stop a step.
    for (auto& row : grid.cells) row.fill(1);
    return grid;
}

// The start cell is not stored, since each case begins at (2, 3); x, y and newFacing are the state
// expected after the key.
struct MoveCase {
    Direction facing;
    std::string key;
    int x, y;
    Direction newFacing;
};

TEST(Maze, StepAndTurnTablesFromTheMiddleOfAnOpenGrid) {
    const MoveCase cases[] = {
        {0, up, 2, 2, 0},    {1, up, 1, 3, 1},    {2, up, 2, 4, 2},    {3, up, 3, 3, 3},
        {0, down, 2, 4, 0},  {1, down, 3, 3, 1},  {2, down, 2, 2, 2},  {3, down, 1, 3, 3},
        {0, left, 2, 3, 1},  {1, left, 2, 3, 2},  {2, left, 2, 3, 3},  {3, left, 2, 3, 0},
        {0, right, 2, 3, 3}, {1, right, 2, 3, 0}, {2, right, 2, 3, 1}, {3, right, 2, 3, 2},
    };
    const MazeGrid grid = openGrid();
    for (const MoveCase& c : cases) {
        // A new player for each case keeps one move from shifting the start of the next. Facing 1
        // with down, for example, goes from (2, 3) to (3, 3), away from the smaller x it looks at.
        PlayerState player{2, 3, c.facing};
        EXPECT_TRUE(applyMoveKey(player, grid, c.key));
        // Only the letter is printed, because the key's first byte, 0xff, is not readable text.
        EXPECT_EQ(player.x, c.x) << "facing " << c.facing << " key " << c.key[1];
        EXPECT_EQ(player.y, c.y) << "facing " << c.facing << " key " << c.key[1];
        EXPECT_EQ(player.facing, c.newFacing) << "facing " << c.facing << " key " << c.key[1];
    }
}

TEST(Maze, FourTurnsComeBackAndLeftUndoesRight) {
    const MazeGrid grid = openGrid();
    for (Direction start = 0; start < 4; ++start) {
        PlayerState player{1, 1, start};
        // From start 3 the facings run 0, 1, 2, 3, so this covers the wrap at the top; the right
        // turns below cover the wrap under 0.
        for (int i = 0; i < 4; ++i) applyMoveKey(player, grid, left);
        EXPECT_EQ(player.facing, start);
        for (int i = 0; i < 4; ++i) applyMoveKey(player, grid, right);
        EXPECT_EQ(player.facing, start);
        applyMoveKey(player, grid, left);
        applyMoveKey(player, grid, right);
        EXPECT_EQ(player.facing, start);
    }
}

TEST(Maze, WallsBlockStepsAndChangeNothing) {
    MazeGrid grid;  // only (2, 2) and (2, 3) are walkable
    grid.set(2, 2, 1);
    // A value other than 1 shows that walkable cells need not hold 1.
    grid.set(2, 3, 5);
    PlayerState player{2, 2, 0};
    EXPECT_FALSE(applyMoveKey(player, grid, up)) << "north of (2, 2) is a wall";
    EXPECT_TRUE(applyMoveKey(player, grid, down)) << "back into (2, 3)";
    EXPECT_EQ(player.y, 3);
    EXPECT_FALSE(applyMoveKey(player, grid, down)) << "rear of (2, 3) is a wall though ahead is open";
    EXPECT_TRUE(applyMoveKey(player, grid, up));
    EXPECT_EQ(player.x, 2);
    EXPECT_EQ(player.y, 2);
    EXPECT_EQ(player.facing, 0);
}

TEST(Maze, TheValueOfTheCurrentCellIsNotLookedAt) {
    MazeGrid grid;
    grid.set(0, 1, 1);
    PlayerState player{0, 0, 2};  // standing on a wall
    EXPECT_TRUE(applyMoveKey(player, grid, up));
    EXPECT_EQ(player.y, 1);
}

TEST(Maze, StepsOutOfTheGridDoNothing) {
    const MazeGrid grid = openGrid();
    const struct {
        // Each start lies on the border with the step leading out: x runs 0 to 5 and y 0 to 7. At
        // (0, 3) facing 3, down would give x = -1.
        int x, y;
        Direction facing;
        std::string key;
    } cases[] = {{0, 3, 1, up}, {5, 3, 3, up}, {2, 0, 0, up}, {2, 7, 2, up},
                 {0, 3, 3, down}, {5, 3, 1, down}, {2, 0, 2, down}, {2, 7, 0, down}};
    for (const auto& c : cases) {
        PlayerState player{c.x, c.y, c.facing};
        EXPECT_FALSE(applyMoveKey(player, grid, c.key)) << "(" << c.x << ", " << c.y << ") facing " << c.facing;
        EXPECT_EQ(player.x, c.x);
        EXPECT_EQ(player.y, c.y);
    }
}

TEST(Maze, OtherKeysMoveNothing) {
    const MazeGrid grid = openGrid();
    // A key must match whole and in its exact case: a lower-case letter, a missing 0xff, a lone
    // 0xff or a third byte each make it no move.
    for (const std::string& key : {std::string(), std::string("\xff" "h"), std::string("\xff" "p"), std::string("\x1b"),
                                  std::string("H"), std::string("a"), std::string("7"), std::string("\xff"),
                                  std::string("\xff" "H" "x"), std::string("\xff" "k")}) {
        PlayerState player{2, 3, 0};
        EXPECT_FALSE(applyMoveKey(player, grid, key)) << "key of " << key.size() << " bytes";
        EXPECT_EQ(player.x, 2);
        EXPECT_EQ(player.y, 3);
        EXPECT_EQ(player.facing, 0);
    }
}

TEST(Maze, StartDataOutsideTheTablesIndexesNothingOutside) {
    const MazeGrid grid = openGrid();
    // A facing outside 0..3 has no direction: steps do nothing, turns bring it back into range.
    for (const Direction facing : {4, -1, 7, 2147483647, -2147483647 - 1}) {
        // The lowest int is written as a subtraction because 2147483648 does not fit an int before
        // the minus is applied.
        PlayerState player{2, 3, facing};
        EXPECT_FALSE(applyMoveKey(player, grid, up));
        EXPECT_FALSE(applyMoveKey(player, grid, down));
        EXPECT_TRUE(applyMoveKey(player, grid, left));
        // Only the range is checked, so which valid facing a turn gives from a bad one is left
        // open.
        EXPECT_GE(player.facing, 0);
        EXPECT_LE(player.facing, 3);
        EXPECT_FALSE(isShowablePosition(grid, PlayerState{2, 3, facing}));
    }
    // Off the grid: only a step onto a walkable cell of the grid succeeds.
    PlayerState outside{-1, 3, 3};
    EXPECT_FALSE(isShowablePosition(grid, outside));
    EXPECT_TRUE(applyMoveKey(outside, grid, up));
    EXPECT_EQ(outside.x, 0);
    PlayerState farAway{100, -100, 0};
    EXPECT_FALSE(applyMoveKey(farAway, grid, up));
    // At the ends of the 32-bit range a step must not overflow.
    for (const PlayerState edge : {PlayerState{2147483647, 3, 3}, PlayerState{-2147483647 - 1, 3, 1},
                                   PlayerState{2, 2147483647, 2}, PlayerState{2, -2147483647 - 1, 0}}) {
        PlayerState player = edge;
        // Up is the step that would pass the end of the range, such as 2147483647 + 1. Down moves
        // inward, to 2147483646 in that case, and is still far off the grid.
        EXPECT_FALSE(applyMoveKey(player, grid, up));
        EXPECT_FALSE(applyMoveKey(player, grid, down));
        EXPECT_EQ(player.x, edge.x);
        EXPECT_EQ(player.y, edge.y);
    }
    // 6 and 8 are the first x and y past the far sides.
    EXPECT_FALSE(isWalkable(grid, 6, 0));
    EXPECT_FALSE(isWalkable(grid, 0, 8));
    EXPECT_FALSE(isWalkable(grid, -1, 0));
}

}  // namespace
}  // namespace brask
