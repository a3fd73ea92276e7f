// The browser: a line that ends the game at start-up is shown in the page, where the player looks
// (standard output goes to the console, which players do not open).
#include <emscripten.h>

#include "game/failure_notice.h"

namespace brask {
namespace {

EM_JS(void, showInPage, (const char* line), {
    const text = UTF8ToString(line);
    if (Module.braskFailure) Module.braskFailure(text);
});

}  // namespace

void showFailureNotice(const std::string& line) { showInPage(line.c_str()); }

}  // namespace brask
