// The game author's lint: everything in a castle directory that the game accepts silently but
// that surely was not meant (a trigger no key gives, a spot nobody can reach, a missing picture).
// game.txt is read with the game's own reader, so the lint sees exactly what the game sees.
// Pure apart from reading the castle's files; any thread.
#pragma once

#include <string>
#include <vector>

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

Report checkCastle(const std::string& directory);

// "game.txt:12: warning: ..." or "img/kestrand.bmp: warning: ...".
std::string formatWarning(const Warning& warning);

}  // namespace brask::check
