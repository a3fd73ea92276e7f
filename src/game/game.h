// What the game holds of a castle once game.txt is read: the grid, the player's place and the
// event spots. The units that read and use them have their own headers (game_file.h, maze.h,
// assets.h, scene.h, game_flow.h). Plain values; the game runs on its one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brask {

inline constexpr int gridWidth = 6;
inline constexpr int gridHeight = 8;
inline constexpr int eventSlots = 51;

// 0 north, 1 west, 2 south, 3 east: a left turn adds 1, a right turn subtracts 1, modulo 4.
using Direction = std::int32_t;

struct GridPos {
    int x = 0;
    int y = 0;
};

// grid values by [y][x]; non-zero marks a walkable cell.
struct MazeGrid {
    std::array<std::array<std::int32_t, gridWidth>, gridHeight> cells{};

    std::int32_t at(int x, int y) const { return cells[y][x]; }
    void set(int x, int y, std::int32_t v) { cells[y][x] = v; }
};

// The player's cell and facing. As read from the file the values are not range-checked.
struct PlayerState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Direction facing = 0;
};

struct EventRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Direction facing = 0;
    std::string trigger;  // key text that fires the spot, "_" for every frame; without its "%"
    std::string text;     // the message, lines separated by "^"
    bool fatal = false;   // the trigger was written with the suffix "%"
    std::string sound;    // base name of an Ogg file in sfx/, or "-" for none
};

struct EventTable {
    std::array<EventRecord, eventSlots> slots{};
    int count = 0;  // slots filled from the file, 0..51
};

struct GameData {
    MazeGrid grid;
    PlayerState start;
    EventTable events;
};

}  // namespace brask
