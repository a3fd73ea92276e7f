// A castle played from a zip file (`brask CASTLE.zip`, a zip opened from the desktop or dropped on
// the program). The zip is read whole, checked and unpacked by the castle zip reader (castle_zip.h)
// with the page's limits and messages, and its castle files are held in memory under the zip's own
// path (files::holdInMemory), which becomes the castle's folder: the game then forms and reads its
// names as for any folder, "CASTLE.zip/img/1_3_s.bmp" included, and nothing is written to disk.
// Game's thread, before runGame.
#pragma once

#include <string>

namespace brask {

// Holds the castle of the zip at `path` and chooses it as the castle played. Empty when it is held;
// otherwise the one line that says why it cannot be played, and nothing has changed.
std::string holdCastleZip(const std::string& path);

}  // namespace brask
