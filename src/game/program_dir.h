// Where the castle lies: the directory of the running executable (files::executablePath), which
// holds game.txt, img/ and sfx/. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace brask {

// The directory, without a trailing separator; empty when the executable's path cannot be found,
// so that every name then starts at the root directory.
std::string programDir();

// A file of the castle: programDir + "/" + `name`, a name relative to the castle directory
// (castle_layout.h).
std::string castlePath(std::string_view name);

}  // namespace brask
