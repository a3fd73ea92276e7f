// A castle zip: which of its entries are castle files, where each one's data lies and how large it
// says it is, checked against the desktop's file-size limits before anything is unpacked; then,
// where the program unpacks it itself, every castle file inflated and checked. These zips come from
// strangers: every field and every size is validated against the bytes given, a name that could
// leave the castle (".." parts, an absolute path, a backslash, a drive) refuses the whole zip, and
// so do sizes past the limits. An entry never unpacks to more than the size planned for it, and its
// CRC-32 must match. The page plans here and inflates each entry itself (DecompressionStream); the
// desktop does both here.
//
// Messages are one line of text (bytes below 32 in names from the zip shown as "?"), written for a
// player. Pure: bytes in, a plan or files out. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace brask::castlezip {

// Most entries a castle zip may list at all (a castle has at most 48 cells x 4 pictures, a tune,
// a game file, some dozens of sounds).
inline constexpr std::size_t maxEntries = 4096;
// Most bytes all planned files together may unpack to, and most bytes of a zip read at all.
inline constexpr std::uint64_t maxTotalBytes = 512ull << 20;
inline constexpr std::uint64_t maxZipBytes = 512ull << 20;
// Most bytes of game.txt: the desktop reads it in chunks of any length, the browser holds it whole.
inline constexpr std::uint64_t maxGameFileBytes = 16ull << 20;

enum class Method : std::uint16_t { stored = 0, deflated = 8 };

struct Entry {
    std::string name;              // relative to the castle: "game.txt", "img/1_2_n.bmp", "sfx/creak.ogg"
    Method method = Method::stored;
    std::uint64_t dataOffset = 0;  // of the entry's compressed data in the zip
    std::uint64_t packedBytes = 0;
    std::uint64_t bytes = 0;       // unpacked; data that inflates to anything else is refused
    std::uint32_t crc32 = 0;
};

struct Plan {
    bool ok = false;
    std::string error;             // when !ok: one line, what is wrong
    std::vector<Entry> entries;    // the castle files only, in the zip's order
};

// The largest a castle file of this castle-relative name may be on the desktop, or 0 when the name
// is no castle file (ignored).
std::uint64_t castleFileLimit(const std::string& name);

// Reads the zip's directory. Castle files are game.txt, img/*.bmp and sfx/*.ogg and the tune, and the
// author's paint.txt and img/painted.txt, at the zip's root or inside one top folder that holds them all.
Plan readCastleZip(std::span<const std::uint8_t> zip);

// The one line for a zip of more than maxZipBytes, which is not read at all.
std::string zipTooLargeMessage();

struct Unpacked {
    bool ok = false;
    std::string error;                          // when !ok: one line, what is wrong
    std::map<std::string, std::vector<std::uint8_t>> files;  // by castle-relative name (Entry::name)
};

// Plans the zip, then inflates every planned entry, each to exactly the size the zip states for it
// and with a matching CRC-32: the first entry that fails refuses the whole zip, as the page does.
Unpacked unpackCastleZip(std::span<const std::uint8_t> zip);

}  // namespace brask::castlezip
