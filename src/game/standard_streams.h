// Standard streams a starting program can rely on. Platform code (posix/, win32/, chosen by CMake).
#pragma once

namespace brask {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later (the X connection, a castle file) takes one of those numbers and receives
// what is written to standard output or error. Nothing to do on Windows, whose window and files
// are not numbered with the C streams. Call first thing in main, before any thread starts.
void openClosedStandardStreams();

}  // namespace brask
