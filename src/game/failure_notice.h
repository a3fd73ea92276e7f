// How a start-up failure reaches the player. Platform code (posix/, win32/, chosen by CMake);
// called on the game's thread.
#pragma once

#include <string>

namespace brask {

// A line that ends the program at start-up ("Can't locate game file!", a missing picture, no
// window), shown where the player will see it: a windowed Windows program has no console, so there
// it also comes in a message box, which waits to be dismissed. Nothing more on Linux or in a console
// program, where the line has gone to the terminal already.
void showFailureNotice(const std::string& line);

}  // namespace brask
