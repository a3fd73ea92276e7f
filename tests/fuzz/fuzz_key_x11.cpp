// libFuzzer entry for the X11 key translation: the first eight bytes are the unshifted keysym,
// the rest what XLookupString produced. Every code it gives must be one the queue and the key
// strings know: 0, a character byte, or an extended key; and its key string must be the game's
// form of it (a byte, or 255 followed by a letter of the extended table).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "keyboard/key_post.h"
#include "keyboard/x11/key_translate_x11.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t keysym = 0;
    const std::size_t keysymBytes = size < sizeof keysym ? size : sizeof keysym;
    std::memcpy(&keysym, data, keysymBytes);
    const std::string_view lookup(reinterpret_cast<const char*>(data) + keysymBytes, size - keysymBytes);

    const brask::KeyCode code = brask::translateX11Key(lookup, static_cast<unsigned long>(keysym));
    const brask::KeyCode lastExtended =
        brask::windowCloseKeyCode + static_cast<brask::KeyCode>(brask::extendedKeyLetters.size()) - 1;
    require(code >= 0 && code <= lastExtended && code != brask::windowCloseKeyCode);
    if (lookup.size() == 1) require(code == static_cast<unsigned char>(lookup[0]));

    const brask::KeyString key = brask::toKeyString(code);
    if (code == 0) {
        require(key.empty());
    } else if (code <= 255) {
        require(key.size() == 1 && static_cast<unsigned char>(key[0]) == code);
    } else {
        require(key.size() == 2 && static_cast<unsigned char>(key[0]) == 255);
        require(brask::extendedKeyLetters.find(key[1]) != std::string_view::npos);
    }
    return 0;
}
