// The game author's lint: everything in a castle directory that the game accepts silently but
// that surely was not meant (a trigger no key gives, a spot nobody can reach, a missing picture).
// game.txt is read with the game's own reader, so the lint sees exactly what the game sees.
// Pure apart from reading the castle's files; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/game_file.h"

namespace brask::check {

struct Warning {
    std::string file;  // relative to the castle directory: "game.txt", "img/kestrand.bmp"
    int line = 0;      // 1-based line in `file`; 0 when the warning is about the whole file
    std::string message;
};

struct Report {
    bool readable = false;  // false: the directory or its game.txt could not be read at all
    int walkableCells = 0;
    int eventSpots = 0;  // records in game.txt, dropped ones included
    std::vector<Warning> warnings;  // in the order of the file, pictures and sounds with their lines
};

// What check asks about the files beside game.txt, each named relative to the castle folder
// ("img/1_2_n.bmp", "sfx/creak.ogg"): a folder on disk answers from its files, the studio page from
// what it holds and paints.
class CastleFiles {
public:
    virtual ~CastleFiles() = default;
    // What keeps the game from showing the picture whole ("img/x.bmp is missing"), or nothing.
    virtual std::optional<std::string> pictureProblem(const std::string& name) const = 0;
    virtual bool isRegularFile(const std::string& name) const = 0;
    virtual bool isOggFile(const std::string& name) const = 0;
};

// The whole lint of a castle folder: game.txt, its pictures, and its tune and sounds decoded.
Report checkCastle(const std::string& directory);

// game.txt's bytes, read as the game reads them, against `files`: every warning checkCastle gives
// but those that come from decoding the tune and the sounds.
Report checkGameText(std::string gameText, const CastleFiles& files);
// The same for game.txt read already (`lines` from the same read).
Report checkGameData(const GameData& data, const GameFileSource& lines, const CastleFiles& files);

// The order check prints warnings in: game.txt's first, by line; then those of the other files.
void orderForReading(std::vector<Warning>& warnings);

// "game.txt:12: warning: ..." or "img/kestrand.bmp: warning: ...".
std::string formatWarning(const Warning& warning);

}  // namespace brask::check
