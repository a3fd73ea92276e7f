// The castle zip reader, for the page's script: the plan as JSON text, which the page then follows
// (it inflates each planned entry and writes it to the module's file system under /castle).
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "game/castle_zip.h"

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string planJson(const brask::castlezip::Plan& plan) {
    if (!plan.ok) return "{\"error\":" + jsonString(plan.error) + "}";
    std::string out = "{\"entries\":[";
    for (const brask::castlezip::Entry& e : plan.entries) {
        if (out.back() == '}') out += ',';
        out += "{\"name\":" + jsonString(e.name) + ",\"deflated\":" +
               (e.method == brask::castlezip::Method::deflated ? "true" : "false") +
               ",\"offset\":" + std::to_string(e.dataOffset) + ",\"packed\":" + std::to_string(e.packedBytes) +
               ",\"bytes\":" + std::to_string(e.bytes) + ",\"crc\":" + std::to_string(e.crc32) + "}";
    }
    return out + "]}";
}

}  // namespace

// `zip`: `size` bytes the page owns. Returns the plan as JSON text, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brask_castle_zip_plan(const std::uint8_t* zip, std::size_t size) {
    static std::string json;
    json = planJson(brask::castlezip::readCastleZip({zip, size}));
    return json.c_str();
}
