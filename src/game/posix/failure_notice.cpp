// Linux: the failure line has reached standard output or standard error already, where a player
// starting the game from a terminal sees it; nothing more is shown.
#include "game/failure_notice.h"

namespace brask {

void showFailureNotice(const std::string&) {}

}  // namespace brask
