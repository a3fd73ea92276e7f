// The running executable's path for programDir. Kept alone in its file: the game's tests link their
// own definition to point the game at a directory they made.
#include "files/files.h"
#include "game/game.h"

namespace brask {

std::string executablePath() { return files::executablePath(); }

}  // namespace brask
