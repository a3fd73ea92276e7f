// What a castle directory holds and how its grid is walked: the file names the game reads, the
// picture size, the facing and step tables and the rules for the names game.txt gives. The game,
// brask-tool paint and brask-tool check all use these, so that the tool never writes or approves a
// castle the game cannot load. Pure values and functions; any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brask::layout {

namespace detail {

// Names joined at compile time, so that each name below is built from its parts.
template <const std::string_view&... parts>
inline constexpr auto joinedChars = [] {
    std::array<char, (parts.size() + ...)> chars{};
    auto out = chars.begin();
    ((out = std::copy(parts.begin(), parts.end(), out)), ...);
    return chars;
}();

template <const std::string_view&... parts>
inline constexpr std::string_view joined{joinedChars<parts...>.data(), joinedChars<parts...>.size()};

}  // namespace detail

// Names relative to the castle directory, "/" separated on every platform.
inline constexpr std::string_view separator = "/";
inline constexpr std::string_view gameFileName = "game.txt";

inline constexpr std::string_view pictureDirName = "img";
inline constexpr std::string_view pictureExtension = ".bmp";
inline constexpr std::string_view titlePictureBase = "kestrand";
inline constexpr std::string_view gameOverPictureBase = "gameover";
inline constexpr std::string_view titlePictureName =
    detail::joined<pictureDirName, separator, titlePictureBase, pictureExtension>;
inline constexpr std::string_view gameOverPictureName =
    detail::joined<pictureDirName, separator, gameOverPictureBase, pictureExtension>;

inline constexpr std::string_view soundDirName = "sfx";
inline constexpr std::string_view soundExtension = ".ogg";
inline constexpr std::string_view musicBase = "tombreel";
inline constexpr std::string_view musicExtension = ".mo3";
inline constexpr std::string_view musicName = detail::joined<soundDirName, separator, musicBase, musicExtension>;

// The author's files beside the game's, which the game itself never reads: paint's marks, and paint's
// record of the pictures it wrote (which tells the author's own pictures from paint's). They travel
// with the castle, in its zip too, so that whoever paints it next leaves the author's pictures alone.
inline constexpr std::string_view paintFileName = "paint.txt";
inline constexpr std::uint64_t paintFileLimit = 1u << 20;  // a line per wall is a few kilobytes at most
inline constexpr std::string_view paintedRecordBase = "painted.txt";
inline constexpr std::string_view paintedRecordName = detail::joined<pictureDirName, separator, paintedRecordBase>;
inline constexpr std::uint64_t paintedRecordLimit = 1u << 20;  // a line per picture: about 8 KB for a full grid

// Every picture (views, title, game over) is this size, and so is the screen that shows them.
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

// A left turn adds 1, a right turn subtracts 1, modulo 4. Any facing, even one read out of range,
// lands in 0..3; it is reduced first, so that no value from the data file can overflow.
constexpr std::int32_t leftOf(std::int32_t facing) { return (facing % 4 + 1 + 4) % 4; }
constexpr std::int32_t rightOf(std::int32_t facing) { return (facing % 4 - 1 + 4) % 4; }

// Keys, triggers and facing letters are compared in small letters: A..Z lowered, every other byte
// kept as it is.
inline std::string lowerCased(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// The facing a letter of game.txt names, in either case, or none for anything else.
inline std::optional<std::int32_t> facingOfLetter(std::string_view letter) {
    const std::string lowered = lowerCased(letter);
    for (std::int32_t facing = 0; facing < 4; ++facing) {
        if (lowered == facingLetters[facing]) return facing;
    }
    return std::nullopt;
}

// "img/" + row + "_" + column + "_" + letter + ".bmp": the row (y) before the column (x).
// `facing` must be 0..3.
inline std::string viewPictureName(int x, int y, std::int32_t facing) {
    return std::string(pictureDirName) + std::string(separator) + std::to_string(y) + "_" + std::to_string(x) + "_" +
           std::string(facingLetters[facing]) + std::string(pictureExtension);
}

// "sfx/" + name + ".ogg"
inline std::string soundFileName(std::string_view name) {
    return std::string(soundDirName) + std::string(separator) + std::string(name) + std::string(soundExtension);
}

// ---- an event record's trigger and sound ----------------------------------------------------

// The trigger that fires in every frame the player stands at the spot.
inline constexpr std::string_view everyFrameTrigger = "_";
// Written after a trigger, it makes the spot fatal; it is not part of the trigger.
inline constexpr char fatalSuffix = '%';
// The sound field of a spot that plays nothing of its own.
inline constexpr std::string_view noSound = "-";
// The sound of a fatal spot whose sound field is noSound.
inline constexpr std::string_view deathSoundName = "die";
// The sounds brask-tool makes, and every new castle holds: the death sound first.
inline constexpr std::string_view builtInSoundNames[] = {deathSoundName, "creak", "trap", "fanfare", "splash"};

// The sound a spot plays: its sound field, or for noSound the death sound when the spot is fatal
// and nothing ("") otherwise.
inline std::string eventSoundName(bool fatal, std::string_view soundField) {
    if (soundField != noSound) return std::string(soundField);
    return fatal ? std::string(deathSoundName) : std::string();
}

// The name comes from the data file and is put into a path: it must not lead out of sfx/. Not
// empty, not "..", no "/" or "\\" (the Windows separator).
constexpr bool isSafeSoundName(std::string_view name) {
    if (name.empty() || name == "..") return false;
    return name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace brask::layout
