// Text for a page's script as a JSON string literal. Bytes 128 to 255 pass as they are (UTF-8 text,
// a zip's names), or with `byteCharacters` as \u0080 to \u00ff, so that the script gets each byte
// of the game's code page 437 text as one character and the JSON stays valid whatever the bytes.
// Pure; any thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brask {

inline std::string jsonString(std::string_view text, bool byteCharacters = false) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || (byteCharacters && byte >= 0x80)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace brask
