// Browser key translation: KeyboardEvent.key names as data, mapped to what the X11 build posts for
// the same keys (its lookup byte, or the extended code of its keysym).
#include "keyboard/web/key_translate_web.h"

#include <array>
#include <cstdint>
#include <optional>

namespace brask::webkeys {
namespace {

struct NamedKey {
    std::string_view name;
    KeyCode code;
};

// Keys without a character. Return, Backspace, Tab, Escape and Delete are the bytes Xlib's lookup
// gives for them; the others are the extended codes of key_post.h, in extendedKeyLetters order.
constexpr std::array<NamedKey, 25> namedKeys{{
    {"Enter", 13},      {"Backspace", 8},   {"Tab", 9},         {"Escape", 27},
    {"Delete", 127},    {"ArrowUp", 257},   {"ArrowDown", 258}, {"ArrowLeft", 259},
    {"ArrowRight", 260}, {"Insert", 261},   {"Home", 263},      {"End", 264},
    {"PageUp", 265},    {"PageDown", 266},  {"F1", 267},        {"F2", 268},
    {"F3", 269},        {"F4", 270},        {"F5", 271},        {"F6", 272},
    {"F7", 273},        {"F8", 274},        {"F9", 275},        {"F10", 276},
    {"Esc", 27},  // older browsers' name
}};

// The one code point of `text` in UTF-8, when it holds exactly one; nothing otherwise.
std::optional<std::uint32_t> singleCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

// Ctrl on a character, as Xlib's lookup applies it: '@' to '~' and the space keep their low five
// bits, '2' is NUL, '3' to '7' are ESC to US, '8' is DEL and '/' is US.
std::uint32_t withControl(std::uint32_t c) {
    if ((c >= '@' && c < 0x7F) || c == ' ') return c & 0x1F;
    if (c == '2') return 0;
    if (c >= '3' && c <= '7') return c - '3' + 0x1B;
    if (c == '8') return 0x7F;
    if (c == '/') return '_' & 0x1F;
    return c;
}

}  // namespace

KeyCode translateKey(const KeyDown& event) {
    if (event.alt && event.key == "Enter") return 0;
    if (const std::optional<std::uint32_t> character = singleCodePoint(event.key)) {
        // Xlib's lookup gives one byte only for Latin-1 characters; byte 0 posts nothing.
        const std::uint32_t c = event.ctrl ? withControl(*character) : *character;
        return c <= 0xFF ? static_cast<KeyCode>(c) : 0;
    }
    // The keypad's cursor keys (Num Lock off) have keysyms of their own on X11, which give nothing;
    // its Enter gives Return's byte.
    if (event.code.starts_with("Numpad") && event.key != "Enter") return 0;
    for (const NamedKey& named : namedKeys) {
        if (named.name == event.key) return named.code;
    }
    return 0;
}

bool keepsBrowserAction(const KeyDown& event) { return event.key == "Tab" && !event.ctrl && !event.alt; }

}  // namespace brask::webkeys
