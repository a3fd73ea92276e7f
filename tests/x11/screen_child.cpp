// Opens the screen as the game does and shows the test picture, for tests that need a process of
// their own: ending by a signal, by returning from main, or starting without a display.
//
//   x11_screen_child full|window
// Exit status 1 (and the reason on standard error) when the screen cannot be opened. Otherwise
// prints "ready" once the picture is shown, then reads lines: "exit" returns from main (the
// screen is closed at exit), and so does the end of input.
#include <cstdio>
#include <iostream>
#include <string>

#include "display/display.h"
#include "tests/x11/test_picture.h"

int main(int argc, char** argv) {
    const bool full = argc > 1 && std::string(argv[1]) == "full";
    const int flags = (full ? brask::fullScreen : 0) | brask::alphaPrimitives;
    if (brask::openScreen(640, 480, 32, 2, flags, 0) != 0) return 1;
    brask::hideMouseCursor();
    brask::test::drawTestPicture();
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "exit") break;
    }
    return 0;
}
