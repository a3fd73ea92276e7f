// Windows: the window, the files and the sound device are handles of their own, never numbered
// with the C runtime's streams, so a closed standard stream cannot catch what the program opens.
#include "game/standard_streams.h"

namespace brask {

void openClosedStandardStreams() {}

}  // namespace brask
