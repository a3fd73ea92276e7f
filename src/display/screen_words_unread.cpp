// The desktop builds: the window has no text for a screen reader to take (see display.h).
#include "display/display.h"

namespace brask {

void describeScreen(std::string_view) {}

}  // namespace brask
