// The page's keydown events into the key queue. The events arrive on the page's one thread while
// the game waits (its sleeps yield to the page), so posting needs nothing more than the queue.
#include <emscripten/em_asm.h>
#include <emscripten/html5.h>

#include "keyboard/web/key_events_web.h"
#include "keyboard/web/key_translate_web.h"

namespace brask::webkeys {
namespace {

// Returning true makes the browser drop its own action for the key: a key the game takes must not
// scroll the page or reload it. Keys the game ignores keep theirs (F11, F12, ...), and Tab still
// moves the focus (keepsBrowserAction).
EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const KeyDown down{event->key, event->code, event->ctrlKey != 0, event->altKey != 0};
    const KeyCode code = translateKey(down);
    if (code == 0) return EM_FALSE;
    postKey(code);
    return keepsBrowserAction(down) ? EM_FALSE : EM_TRUE;
}

}  // namespace

void listenToKeys() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onKeyDown);
    // The page keeps the keys pressed while the program loaded (its title was up meanwhile).
    EM_ASM({
        if (Module.braskTakeEarlyKeys) Module.braskTakeEarlyKeys();
    });
}

}  // namespace brask::webkeys
