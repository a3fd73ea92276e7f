// The X11 key translation, a pure function the window-event code and the tests call with plain
// values.
#pragma once

#include <string_view>

#include "keyboard/key_post.h"

namespace brask {

// `lookup` is what XLookupString gave (its byte count is lookup.size()), `unshiftedKeysym` the key's
// keysym at index 0. Returns the code to post, 0 for nothing. Any thread.
KeyCode translateX11Key(std::string_view lookup, unsigned long unshiftedKeysym);

}  // namespace brask
