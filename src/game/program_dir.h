// Where the castle lies: the folder named on the command line, else the directory of the running
// executable (files::executablePath); it holds game.txt, img/ and sfx/.
#pragma once

#include <string>
#include <string_view>

namespace brask {

// The directory, without a trailing separator; empty when the executable's path cannot be found,
// so that every name then starts at the root directory.
std::string programDir();

// The folder the castle is read from (game.txt, img/, sfx/), without a trailing separator: the one
// chooseCastleDir named, else programDir().
std::string castleDir();
// Names the castle's folder for the rest of the run (`brask DIR`); empty goes back to programDir().
// Game's thread, before runGame.
void chooseCastleDir(std::string dir);

// A file of the castle: castleDir + "/" + `name`, a name relative to the castle directory
// (castle_layout.h).
std::string castlePath(std::string_view name);

}  // namespace brask
