// A castle zip's directory: which of its entries are castle files, where each one's data lies and
// how large it says it is, checked against the desktop's file-size limits before anything is
// unpacked. These zips come from strangers: every field and every size is validated against the
// bytes given, a name that could leave the castle (".." parts, an absolute path, a backslash, a
// drive) refuses the whole zip, and so do sizes past the limits. The entries' data are not touched:
// the page inflates each planned entry (DecompressionStream) and holds it to the size planned here.
//
// Pure: bytes in, a plan out; no allocation beyond the plan. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brask::castlezip {

// Most entries a castle zip may list at all (a castle has at most 48 cells x 4 pictures, a tune,
// a game file, some dozens of sounds).
inline constexpr std::size_t maxEntries = 4096;
// Most bytes all planned files together may unpack to.
inline constexpr std::uint64_t maxTotalBytes = 512ull << 20;
// Most bytes of game.txt: the desktop reads it in chunks of any length, the browser holds it whole.
inline constexpr std::uint64_t maxGameFileBytes = 16ull << 20;

enum class Method : std::uint16_t { stored = 0, deflated = 8 };

struct Entry {
    std::string name;              // relative to the castle: "game.txt", "img/1_2_n.bmp", "sfx/creak.ogg"
    Method method = Method::stored;
    std::uint64_t dataOffset = 0;  // of the entry's compressed data in the zip
    std::uint64_t packedBytes = 0;
    std::uint64_t bytes = 0;       // unpacked; the page refuses data that inflates to anything else
    std::uint32_t crc32 = 0;
};

struct Plan {
    bool ok = false;
    std::string error;             // for the page, when !ok: one line, what is wrong
    std::vector<Entry> entries;    // the castle files only, in the zip's order
};

// The largest a castle file of this castle-relative name may be on the desktop, or 0 when the name
// is no castle file (ignored).
std::uint64_t castleFileLimit(const std::string& name);

// Reads the zip's directory. Castle files are game.txt, img/*.bmp and sfx/*.ogg and the tune, at
// the zip's root or inside one top folder that holds them all.
Plan readCastleZip(std::span<const std::uint8_t> zip);

}  // namespace brask::castlezip
