// The page's side of describeScreen: the words go to Module.braskScreenWords, which page.js sets to
// put them into its live region. A page without it (the unit tests under Node) keeps nothing.
#include <emscripten.h>

#include <string>

#include "display/display.h"
#include "display/screen_words.h"

namespace brask {
namespace {

EM_JS(void, tellPage, (const char* words), {
    if (Module.braskScreenWords) Module.braskScreenWords(UTF8ToString(words));
});

}  // namespace

void describeScreen(std::string_view text) {
    const std::string words = screenWordsUtf8(text);
    tellPage(words.c_str());
}

}  // namespace brask
