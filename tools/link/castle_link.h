// A castle as a link, the desktop's side of what the player's page reads (castle_link.js): the
// castle's name, game.txt and paint.txt after a version byte, each as its length (7 bits a byte,
// low first, the high bit saying more follow) and its bytes; raw deflate; base64url; after
// "#castle=". Links come from strangers: every limit is held before the next step. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brask::link {

inline constexpr std::string_view field = "castle=";
// The longest fragment read at all, and the most its parts may inflate to.
inline constexpr std::size_t largestFragment = 64 * 1024;
inline constexpr std::size_t largestParts = 256 * 1024;

struct CastleParts {
    std::string name;
    std::string game;   // game.txt's bytes
    std::string paint;  // paint.txt's bytes
};

// "castle=..." for the parts.
std::string fragmentOf(const CastleParts& parts);

// The parts of a link (anything up to and including "#castle=", then the data), or the reason it
// cannot be used, in the page's words.
struct Decoded {
    std::optional<CastleParts> parts;
    std::string error;
};
Decoded partsOfLink(std::string_view link);

}  // namespace brask::link
