// The castle zip reader, for the page's script: the plan as JSON text, which the page then follows
// (it inflates each planned entry and writes it to the module's file system under /castle).
#include <emscripten.h>

#include <string>

#include "game/castle_zip.h"
#include "game/json_text.h"

namespace {

using brask::jsonString;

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
