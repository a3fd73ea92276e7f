// What a castle directory holds and how its grid is walked: the file names the game reads and the
// facing and step tables. The game, brask-tool paint and brask-tool check all use these, so that
// the tool never writes a castle the game cannot load. Pure values and functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brask::layout {

// Names relative to the castle directory, "/" separated on every platform.
inline constexpr std::string_view gameFileName = "game.txt";
inline constexpr std::string_view titlePictureName = "img/kestrand.bmp";
inline constexpr std::string_view gameOverPictureName = "img/gameover.bmp";
inline constexpr std::string_view musicName = "sfx/tombreel.mo3";
inline constexpr std::string_view soundDirName = "sfx";
inline constexpr std::string_view soundExtension = ".ogg";
// The sound of a fatal spot whose sound field is "-".
inline constexpr std::string_view deathSoundName = "die";

inline constexpr int pictureWidth = 640;
inline constexpr int pictureHeight = 480;

// Indexed by facing: 0 north, 1 west, 2 south, 3 east.
inline constexpr std::string_view facingLetters[4] = {"n", "w", "s", "e"};

struct Step {
    int dx;
    int dy;
};

// One cell forward for each facing: north is towards smaller y, west towards smaller x.
inline constexpr Step forwardStep[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};

constexpr bool isFacing(std::int32_t facing) { return facing >= 0 && facing <= 3; }

// A left turn adds 1, a right turn subtracts 1, modulo 4. `facing` must be 0..3.
constexpr std::int32_t leftOf(std::int32_t facing) { return (facing + 1) % 4; }
constexpr std::int32_t rightOf(std::int32_t facing) { return (facing + 3) % 4; }

// "img/" + row + "_" + column + "_" + letter + ".bmp": the row (y) before the column (x).
// `facing` must be 0..3.
inline std::string viewPictureName(int x, int y, std::int32_t facing) {
    return "img/" + std::to_string(y) + "_" + std::to_string(x) + "_" + std::string(facingLetters[facing]) +
           ".bmp";
}

// "sfx/" + name + ".ogg"
inline std::string soundFileName(std::string_view name) {
    return std::string(soundDirName) + "/" + std::string(name) + std::string(soundExtension);
}

}  // namespace brask::layout
