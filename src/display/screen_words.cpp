// The panel's bytes as text a screen reader can read out.
#include "display/screen_words.h"

#include <cstdint>

namespace brask {
namespace {

// Three bytes is the longest form written, so c must stay below 0x10000; 0xE9 takes the middle
// branch and gives C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string screenWordsUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        // Plain char may be signed; as unsigned, bytes from 0x80 up pass the range test and index
        // the table from 0.
        const auto b = static_cast<std::uint8_t>(byte);
        if (byte == '^') {
            out += '\n';
        } else if (b >= 0x80) {
            appendUtf8(out, cp437Characters[b - 0x80]);
        } else if (b < 0x20 || b == 0x7F) {
            // A control byte still yields one space, so words on either side stay apart.
            out += ' ';
        } else {
            out += byte;
        }
    }
    return out;
}

}  // namespace brask
