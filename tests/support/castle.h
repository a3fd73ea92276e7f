// Castle folders the tests write for the real brask: the game copied in beside game.txt, pictures
// of one flat colour each (so one pixel read back tells which picture is shown) and the sounds a
// test asks for. Names come from the game's own layout.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brask::test {

// The one floor cell of the small castles.
inline constexpr int oneCellColumn = 2;
inline constexpr int oneCellRow = 3;

// game.txt of a castle whose one floor cell is (oneCellColumn, oneCellRow): the grid, `start`
// (column, row, facing; by default that cell facing north), then `events` as written.
std::string oneCellGameText(std::string_view events = "", std::string_view start = "2,3,0");

// img/... of the castle: a whole picture (640 x 480) of one colour 0xRRGGBB at `name`
// (e.g. layout::titlePictureName).
void writeSolidPicture(const std::filesystem::path& castle, std::string_view name, std::uint32_t colour);

// The four views of cell (column, row), by facing: north, west, south, east.
void writeViews(const std::filesystem::path& castle, int column, int row, const std::array<std::uint32_t, 4>& colours);

// Copies `game` into the castle as "brask" and, when given, `tune` as the castle's tune; returns
// the game's path there.
std::filesystem::path installGame(const std::filesystem::path& castle, const std::filesystem::path& game,
                                  const std::filesystem::path& tune = {});

}  // namespace brask::test
