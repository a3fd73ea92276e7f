// X11 key translation: the character XLookupString produced, or else the key's unshifted keysym
// looked up in a table of the keys that have no character.
#include <X11/keysym.h>

#include <array>

#include "keyboard/x11/key_translate_x11.h"

namespace brask {
namespace {

struct ExtendedKey {
    unsigned long keysym;
    KeyCode code;
};

// Code 256 is the window-close request; the keys follow in extendedKeyLetters order.
constexpr std::array<ExtendedKey, 20> extendedKeys{{
    {XK_Up, 257},     {XK_Down, 258},  {XK_Left, 259},  {XK_Right, 260}, {XK_Insert, 261},
    {XK_Delete, 262}, {XK_Home, 263},  {XK_End, 264},   {XK_Prior, 265}, {XK_Next, 266},
    {XK_F1, 267},     {XK_F2, 268},    {XK_F3, 269},    {XK_F4, 270},    {XK_F5, 271},
    {XK_F6, 272},     {XK_F7, 273},    {XK_F8, 274},    {XK_F9, 275},    {XK_F10, 276},
}};

}  // namespace

KeyCode translateX11Key(std::string_view lookup, unsigned long unshiftedKeysym) {
    // A key that produced exactly one byte is that character, whatever its keysym: this is how
    // Delete becomes byte 127 and Shift or Ctrl act as the layout makes them act.
    if (lookup.size() == 1) return static_cast<unsigned char>(lookup[0]);
    for (const ExtendedKey& key : extendedKeys) {
        if (key.keysym == unshiftedKeysym) return key.code;
    }
    return 0;
}

}  // namespace brask
