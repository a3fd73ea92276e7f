/*
 * Turns a castle's three texts into the fragment of a link and back. fragmentOf() writes a version
 * byte and then each text behind its length, deflates the whole and spells it in base64url after
 * `field`. partsOfLink() undoes these steps in reverse and stops at the first that fails, with a
 * sentence for the user. Both sides must keep the same order of parts, as nothing in the data
 * names them.
 */
#include "tools/link/castle_link.h"

#include <cstdint>
#include <span>
#include <vector>

#include "files/deflate.h"
#include "files/inflate.h"

namespace brask::link {

namespace {

// Stored as the first packed byte; the reader accepts this value alone, so a changed layout needs
// a new one.
constexpr std::uint8_t version = 1;
// A character's position is its six-bit value, in both directions. The last two replace the "+"
// and "/" of plain base64, which have meanings of their own in URLs.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Writes seven bits a byte, lowest first, the high bit meaning that more follow: 300 becomes 0xAC
// 0x02. The do loop gives zero its one byte.
void putLength(std::string& out, std::size_t n) {
    do {
        out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        n >>= 7;
    } while (n > 0);
}

std::string base64url(std::span<const std::uint8_t> bytes) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const std::uint8_t byte : bytes) {
        // Older bits fall off the top harmlessly, since only the lowest `held` ones are still to
        // be written.
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += alphabet[(bits >> held) & 0x3F];
        }
    }
    // Two or four bits may remain; zeros fill them up to six, and no "=" padding is added.
    if (held > 0) out += alphabet[(bits << (6 - held)) & 0x3F];
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64url(std::string_view text) {
    // One character left over from the groups of four carries six bits, too few for a byte, so no
    // encoder produces such a length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    return out;
}

Decoded refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

std::string fragmentOf(const CastleParts& parts) {
    std::string packed(1, static_cast<char>(version));
    for (const std::string* part : {&parts.name, &parts.game, &parts.paint}) {
        putLength(packed, part->size());
        packed += *part;
    }
    const std::vector<std::uint8_t> deflated =
        files::deflateRaw({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()});
    return std::string(field) + base64url(deflated);
}

Decoded partsOfLink(std::string_view link) {
    const std::size_t at = link.find(field);
    // Takes a whole link or just its fragment, with or without the "#"; elsewhere `field` must
    // directly follow a "#".
    if (at == std::string_view::npos || (at > 0 && link[at - 1] != '#')) {
        return refuse("This is not a castle link: it has no #castle= in it.");
    }
    const std::string_view data = link.substr(at + field.size());
    if (data.size() + field.size() > largestFragment) {
        return refuse("This castle link is longer than 64 KB; a castle's link is far shorter.");
    }
    const auto packed = fromBase64url(data);
    if (!packed) return refuse("This castle link is damaged: it holds characters a castle link never has.");
    std::vector<std::uint8_t> bytes;
    // The limit applies to the unpacked size, because a short link can inflate to a great deal of
    // data.
    const files::InflateResult inflated = files::inflateRaw(*packed, largestParts, bytes);
    if (inflated.status == files::InflateStatus::tooLarge) {
        return refuse("This castle link unpacks to more than 256 KB; a castle's texts are far smaller.");
    }
    if (inflated.status != files::InflateStatus::ok) return refuse("This castle link is damaged: it does not unpack.");
    if (bytes.empty() || bytes[0] != version) return refuse("This castle link is of a kind this tool does not know.");
    std::size_t pos = 1;
    CastleParts parts;
    for (std::string* part : {&parts.name, &parts.game, &parts.paint}) {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            // Allows four length bytes (shifts 0, 7, 14 and 21), so a length stays below 2^28 and
            // the shift cannot overflow.
            if (pos >= bytes.size() || shift > 21) return refuse("This castle link is damaged: its parts do not fit together.");
            const std::uint8_t byte = bytes[pos++];
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        // `pos` never exceeds the size here, so the subtraction cannot wrap.
        if (length > bytes.size() - pos) return refuse("This castle link is damaged: its parts do not fit together.");
        part->assign(reinterpret_cast<const char*>(bytes.data() + pos), length);
        pos += length;
    }
    // Bytes after the third part mean that the lengths were wrong, even if each one fitted.
    if (pos != bytes.size()) return refuse("This castle link is damaged: its parts do not fit together.");
    // Only the game text is required; the name and the paint text may be empty.
    if (parts.game.empty()) return refuse("This castle link holds no game.txt.");
    return {std::move(parts), {}};
}

}  // namespace brask::link
