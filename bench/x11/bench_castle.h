// A castle written for a benchmark run, with a copy of the game beside it: every picture one flat
// colour, so a single pixel read back tells which picture is shown.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/castle.h"
#include "tests/support/files.h"

namespace brask::bench {

// The views of a cell by facing north, west, south, east: a left turn shows the next one.
inline constexpr std::array<std::uint32_t, 4> viewColours = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000};
inline constexpr std::uint32_t titleColour = 0x404040;

// fullGrid false: one walkable cell at x 2, y 3, the start facing north. fullGrid true: all 48
// cells walkable, 192 view pictures, the start at x 0, y 0. The tune and sounds are copied from
// `sfxFrom` (the sample castle's sfx/), the game from `game`.
inline void writeCastle(const std::filesystem::path& dir, bool fullGrid, const std::string& game,
                        const std::filesystem::path& sfxFrom) {
    std::ostringstream text;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) text << (fullGrid || (x == 2 && y == 3) ? 1 : 0) << (x < 5 ? "," : "\n");
    }
    text << (fullGrid ? "0,0,0\n" : "2,3,0\n");
    test::writeFile(dir / "game.txt", text.str());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            if (fullGrid || (x == 2 && y == 3)) test::writeViews(dir, x, y, viewColours);
        }
    }
    test::writeSolidPicture(dir, "img/kestrand.bmp", titleColour);
    test::writeSolidPicture(dir, "img/gameover.bmp", 0x800080);
    std::filesystem::create_directories(dir / "sfx");
    for (const auto& entry : std::filesystem::directory_iterator(sfxFrom)) {
        std::filesystem::copy_file(entry.path(), dir / "sfx" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    test::installGame(dir, game);
}

}  // namespace brask::bench
