// How the author starts the game and the tool from where they stand: "brask" when that name on PATH
// is the very program, otherwise its path from the current folder ("build/castle/brask" in a clone)
// or its absolute path. For the hints the tools print; the command's thread.
#pragma once

#include <string>

namespace brask::tool {

// The game that belongs with this tool: beside it (an installed or unpacked release) or in the build
// tree's castle/ folder; plain "brask" when neither is there.
std::string gameCommand();
// This tool.
std::string toolCommand();

// `text` as one shell word: as it is when it needs no quotes, otherwise in double quotes.
std::string shellWord(const std::string& text);

}  // namespace brask::tool
