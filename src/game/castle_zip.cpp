// The zip format's directory (APPNOTE 4.3): the end record, the central directory's records and each
// entry's local header, read with every offset and length checked against the bytes given. Only
// what a castle needs is accepted: stored or deflated entries, no encryption, no ZIP64 (a castle's
// files are far below 4 GB, so a ZIP64 size is refused as too large). Entries are unpacked by the
// files layer's deflate decoder, into exactly the room their stated size gives.
#include "game/castle_zip.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "audio/music_module.h"
#include "audio/sound_voice.h"
#include "display/bitmap_format.h"
#include "files/inflate.h"
#include "game/castle_layout.h"

namespace brask::castlezip {
namespace {

// Signatures are stored low byte first, as u32 reads them: 0x06054b50 lies in the zip as 50 4B 05
// 06.
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
// The sizes of the fixed parts only. Names, extra fields and comments follow them, with lengths
// given in the fixed part.
constexpr std::size_t endRecordBytes = 22;
constexpr std::size_t centralRecordBytes = 46;
constexpr std::size_t localHeaderBytes = 30;
constexpr std::size_t maxCommentBytes = 0xFFFF;
// A 32-bit size or offset with all bits set says that the real value is in a ZIP64 field, so it
// must not be used as a number.
constexpr std::uint32_t zip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t encryptedFlag = 0x0001;

// Little-endian fields, read only where `at + size` has been checked to lie inside the bytes.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

// Tests the range without adding, so that a huge `at` or `length` cannot wrap round. The first
// test keeps the subtraction from going below zero. An empty range at the very end counts as held.
bool holds(std::span<const std::uint8_t> b, std::uint64_t at, std::uint64_t length) {
    return at <= b.size() && length <= b.size() - at;
}

// Starts from a new Plan, so that entries gathered before the refusal are not handed on.
Plan refuse(std::string why) {
    Plan plan;
    plan.error = std::move(why);
    return plan;
}

// A name that could reach outside the castle's folder once written to a file system.
bool unsafeName(std::string_view name) {
    // A backslash is refused anywhere because Windows takes it as a separator, which the split at
    // "/" below would not see.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
    if (name.find('\0') != std::string_view::npos) return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive: "C:..."
    std::size_t start = 0;
    // Compares whole parts between slashes: "a/../b" is refused, "a..b" is not. When no slash is
    // left, `end` becomes the name's size, the last part is tested, and `start` passes the size
    // and ends the loop.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "img/NAME.bmp" or "sfx/NAME.ogg" with NAME a plain file name (no further folder).
bool fileIn(std::string_view name, std::string_view folder, std::string_view extension) {
    // NAME needs at least one byte: "img/.bmp" has 8 bytes, exactly folder, slash and extension,
    // and is refused; "img/a.bmp" has 9 and goes on. It also keeps the index and substr below in
    // range.
    if (name.size() <= folder.size() + 1 + extension.size()) return false;
    if (name.substr(0, folder.size()) != folder || name[folder.size()] != '/') return false;
    const std::string_view file = name.substr(folder.size() + 1);
    return file.find('/') == std::string_view::npos && endsWith(file, extension);
}

// One file's record from the central directory, before the castle's folder is known. Its sizes and
// offset are only what the zip claims until readCastleZip has checked them.
struct RawEntry {
    std::string name;  // as stored
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t packedBytes = 0;
    std::uint32_t bytes = 0;
    std::uint32_t localOffset = 0;
};

// The end record: the last signature in the zip's final 22 + 65535 bytes whose comment ends
// exactly at the end of the zip.
std::optional<std::size_t> findEndRecord(std::span<const std::uint8_t> zip) {
    if (zip.size() < endRecordBytes) return std::nullopt;
    // The inner min keeps the search start from going below zero in a zip shorter than the longest
    // comment.
    const std::size_t lowest = zip.size() - endRecordBytes - std::min(zip.size() - endRecordBytes, maxCommentBytes);
    // Searches backwards. The test compares before it decrements, so the first place tried is size
    // - 22 and the last is `lowest`, even when that is 0. In a zip of 100 bytes with a comment of
    // 10, the search starts at 78 and finds the record at 68, since 68 + 22 + 10 = 100.
    for (std::size_t at = zip.size() - endRecordBytes + 1; at-- > lowest;) {
        if (u32(zip, at) == endSignature && at + endRecordBytes + u16(zip, at + 20) == zip.size()) return at;
    }
    return std::nullopt;
}

// The folder the castle files are in: "" when a castle file lies at the root; else the folder of a
// top-level "FOLDER/game.txt"; else the one top folder every entry shares; else "".
std::string castleFolder(const std::vector<RawEntry>& raw) {
    // Files already at the root settle it, whatever folders lie beside them. A folder is returned
    // with its slash, so that readCastleZip can cut it off as a plain prefix.
    for (const RawEntry& entry : raw) {
        if (castleFileLimit(entry.name) != 0) return "";
    }
    for (const RawEntry& entry : raw) {
        const std::size_t slash = entry.name.find('/');
        // Only the first slash counts: "keep/game.txt" gives "keep/", while "a/keep/game.txt" does
        // not match here. A stray "readme.txt" at the root does no harm in this pass, but in the
        // next one it gives "".
        if (slash != std::string::npos && entry.name.substr(slash + 1) == layout::gameFileName) {
            return entry.name.substr(0, slash + 1);
        }
    }
    std::string top;
    for (const RawEntry& entry : raw) {
        const std::size_t slash = entry.name.find('/');
        if (slash == std::string::npos) return "";
        const std::string folder = entry.name.substr(0, slash + 1);
        if (top.empty()) top = folder;
        if (folder != top) return "";
    }
    return top;
}

// Whole megabytes, rounded down: 1048576 bytes give "1 MB".
std::string sizeText(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// A name from the zip inside a one-line message: at most 80 bytes, control bytes as "?".
std::string shown(std::string_view name) {
    std::string text(name.substr(0, 80));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

// Files unpacked before the failure are dropped with the caller's result, so a damaged zip yields
// no partial castle.
Unpacked refuseUnpacking(std::string why) {
    Unpacked unpacked;
    unpacked.error = std::move(why);
    return unpacked;
}

// The entry's bytes into `data`, or why they cannot be had.
std::string unpackEntry(std::span<const std::uint8_t> zip, const Entry& entry, std::vector<std::uint8_t>& data) {
    // Needs an entry from readCastleZip for these same bytes: it has checked that the offset and
    // length lie inside the zip, which subspan does not check itself.
    const std::span<const std::uint8_t> packed = zip.subspan(entry.dataOffset, entry.packedBytes);
    if (entry.method == Method::stored) {
        data.assign(packed.begin(), packed.end());
    } else {
        // Deflate unpacks to at most 1032 times its size (a 258-byte match in every two bits): a
        // few packed bytes that claim megabytes reserve no more than they can give.
        constexpr std::uint64_t deflateMostGrowth = 1032;
        // Ten packed bytes that claim 1 MB reserve 10 * 1032 + 258 = 10578 bytes.
        data.reserve(std::min(entry.bytes, entry.packedBytes * deflateMostGrowth + 258));
        const files::InflateResult result = files::inflateRaw(packed, entry.bytes, data);
        switch (result.status) {
            case files::InflateStatus::ok:
                break;
            case files::InflateStatus::tooLarge:
                return shown(entry.name) + " in this zip unpacks to more than the zip says (" +
                       std::to_string(entry.bytes) + " bytes): refused.";
            case files::InflateStatus::cutShort:
            case files::InflateStatus::damaged:
                return "This zip is damaged (" + shown(entry.name) + " cannot be unpacked).";
        }
        // A deflate stream may end properly and still give fewer bytes than the directory states.
        if (data.size() != entry.bytes) return "This zip is damaged (" + shown(entry.name) + " is shorter than it says).";
    }
    // The check sum is of the unpacked bytes, so it comes after both branches and covers stored
    // entries too.
    if (files::crc32(data) != entry.crc32) return "This zip is damaged (" + shown(entry.name) + " fails its check sum).";
    return {};
}

}  // namespace

// Gives 0 for a name that is no castle file; castleFolder and readCastleZip both rely on that to
// tell castle files from others. The name must be relative to the castle's folder, and case
// counts: "IMG/a.bmp" gives 0.
std::uint64_t castleFileLimit(const std::string& name) {
    if (name == layout::gameFileName) return maxGameFileBytes;
    if (name == layout::paintFileName) return layout::paintFileLimit;
    if (name == layout::paintedRecordName) return layout::paintedRecordLimit;
    if (name == layout::musicName) return audio::MusicModule::largestModuleBytes;
    if (fileIn(name, "img", ".bmp")) return bitmap::pictureReadLimit;
    if (fileIn(name, layout::soundDirName, layout::soundExtension)) return audio::SoundVoice::largestSoundBytes;
    return 0;
}

// Checks the whole zip without unpacking anything: the end record leads to the central directory,
// and each castle file's record there leads to its local header. There are two passes, because the
// castle's folder is known only once all names are read. The first fault refuses the whole zip.
Plan readCastleZip(std::span<const std::uint8_t> zip) {
    const std::optional<std::size_t> end = findEndRecord(zip);
    if (!end) return refuse("This is not a zip file (no zip directory at its end).");
    const std::size_t entryCount = u16(zip, *end + 10);
    const std::uint32_t directoryBytes = u32(zip, *end + 12);
    const std::uint32_t directoryOffset = u32(zip, *end + 16);
    // The disk numbers must be 0, and the entries on this disk must be all the entries.
    if (u16(zip, *end + 4) != 0 || u16(zip, *end + 6) != 0 || u16(zip, *end + 8) != entryCount) {
        return refuse("This zip is split into parts; a castle must be one zip file.");
    }
    // Tested before the limits below, so that a ZIP64 zip gets this message and not one about too
    // many files or damage.
    if (directoryOffset == zip64Marker || directoryBytes == zip64Marker || entryCount == 0xFFFF) {
        return refuse("This zip is in the ZIP64 form, for files far larger than a castle's.");
    }
    if (entryCount > maxEntries) {
        return refuse("This zip lists " + std::to_string(entryCount) + " files; a castle zip may hold " +
                      std::to_string(maxEntries) + ".");
    }
    // The directory must end at or before the end record. The sum is made in 64 bits, as two
    // 32-bit values could wrap round.
    if (!holds(zip, directoryOffset, directoryBytes) || directoryOffset + std::uint64_t{directoryBytes} > *end) {
        return refuse("This zip is damaged or cut short (its directory lies outside the file).");
    }

    std::vector<RawEntry> raw;
    raw.reserve(entryCount);
    std::uint64_t at = directoryOffset;
    const std::uint64_t directoryEnd = directoryOffset + std::uint64_t{directoryBytes};
    for (std::size_t i = 0; i < entryCount; ++i) {
        // The room for the fixed part is tested first, so that the field reads below stay inside
        // the zip.
        if (at + centralRecordBytes > directoryEnd || u32(zip, at) != centralSignature) {
            return refuse("This zip is damaged (its directory ends early).");
        }
        RawEntry entry;
        entry.flags = u16(zip, at + 8);
        entry.method = u16(zip, at + 10);
        entry.crc32 = u32(zip, at + 16);
        entry.packedBytes = u32(zip, at + 20);
        entry.bytes = u32(zip, at + 24);
        const std::uint64_t nameBytes = u16(zip, at + 28);
        const std::uint64_t recordBytes = centralRecordBytes + nameBytes + u16(zip, at + 30) + u16(zip, at + 32);
        entry.localOffset = u32(zip, at + 42);
        // The lengths just read are checked before the name is taken: a 9-byte name with no extra
        // field or comment makes a record of 46 + 9 = 55 bytes.
        if (at + recordBytes > directoryEnd) return refuse("This zip is damaged (its directory ends early).");
        entry.name.assign(reinterpret_cast<const char*>(zip.data() + at + centralRecordBytes), nameBytes);
        // Tested before folders and foreign files are skipped, so one such name refuses the zip
        // even if its entry would be ignored.
        if (unsafeName(entry.name)) {
            return refuse("This zip names a file outside its own folder (\"" + shown(entry.name) +
                          "\"); it was not opened.");
        }
        // Moves on before the `continue`, or the next round would read the folder's record again.
        at += recordBytes;
        if (!entry.name.empty() && entry.name.back() == '/') continue;  // a folder
        raw.push_back(std::move(entry));
    }

    const std::string folder = castleFolder(raw);
    Plan plan;
    std::set<std::string> names;
    std::uint64_t total = 0;
    for (const RawEntry& entry : raw) {
        // With the folder "keep/", "keep/img/1_1_n.bmp" becomes "img/1_1_n.bmp", and "notes.txt"
        // beside the folder is passed over.
        if (entry.name.compare(0, folder.size(), folder) != 0) continue;
        Entry planned;
        planned.name = entry.name.substr(folder.size());
        const std::uint64_t limit = castleFileLimit(planned.name);
        if (limit == 0) continue;  // not a castle file: ignored
        const std::string shownName = shown(planned.name);
        if (!names.insert(planned.name).second) return refuse("This zip holds " + shownName + " twice.");
        // Comes before the size limit, so that the marker is not reported as a real size.
        if (entry.bytes == zip64Marker || entry.packedBytes == zip64Marker || entry.localOffset == zip64Marker) {
            return refuse(shownName + " in this zip is larger than 4 GB; a castle file may be " + sizeText(limit) + ".");
        }
        if (entry.bytes > limit) {
            return refuse(shownName + " in this zip unpacks to " + std::to_string(entry.bytes) +
                          " bytes; a castle file of its kind may be " + sizeText(limit) + ".");
        }
        if ((entry.flags & encryptedFlag) != 0) return refuse(shownName + " in this zip is encrypted.");
        // Only these two values may reach the cast to Method below; unpackEntry treats whatever is
        // not stored as deflated.
        if (entry.method != static_cast<std::uint16_t>(Method::stored) &&
            entry.method != static_cast<std::uint16_t>(Method::deflated)) {
            return refuse(shownName + " in this zip is packed in a way Brask cannot unpack (method " +
                          std::to_string(entry.method) + "); use Deflate.");
        }
        // unpackEntry copies packedBytes for a stored entry without comparing sizes, so they must
        // agree here.
        if (entry.method == static_cast<std::uint16_t>(Method::stored) && entry.packedBytes != entry.bytes) {
            return refuse("This zip is damaged (" + shownName + " is stored with two different sizes).");
        }
        // Adds the stated sizes before anything is unpacked. They bound the real ones too, as
        // unpackEntry gives each to the decoder as its limit.
        total += entry.bytes;
        if (total > maxTotalBytes) {
            return refuse("This zip's castle files unpack to more than " + sizeText(maxTotalBytes) + ".");
        }
        if (!holds(zip, entry.localOffset, localHeaderBytes) || u32(zip, entry.localOffset) != localSignature) {
            return refuse("This zip is damaged or cut short (" + shownName + " is missing).");
        }
        // The data follows the local header's own name and extra field, whose lengths are read
        // here because the extra field may differ from the directory's. A header at 100 with a
        // 12-byte name and no extra field puts the data at 142.
        planned.dataOffset = std::uint64_t{entry.localOffset} + localHeaderBytes + u16(zip, entry.localOffset + 26) +
                             u16(zip, entry.localOffset + 28);
        // Packed data must also end before the central directory begins, not just inside the zip.
        if (!holds(zip, planned.dataOffset, entry.packedBytes) || planned.dataOffset + entry.packedBytes > directoryOffset) {
            return refuse("This zip is damaged or cut short (" + shownName + " runs past its end).");
        }
        planned.method = static_cast<Method>(entry.method);
        planned.packedBytes = entry.packedBytes;
        planned.bytes = entry.bytes;
        planned.crc32 = entry.crc32;
        plan.entries.push_back(std::move(planned));
    }
    plan.ok = true;
    return plan;
}

std::string zipTooLargeMessage() {
    return "This zip is larger than " + sizeText(maxZipBytes) + "; a castle is far smaller.";
}

// Every entry passes readCastleZip before the first is unpacked, and the result is all or nothing:
// the first entry that fails ends it.
Unpacked unpackCastleZip(std::span<const std::uint8_t> zip) {
    const Plan plan = readCastleZip(zip);
    if (!plan.ok) return refuseUnpacking(plan.error);
    Unpacked unpacked;
    for (const Entry& entry : plan.entries) {
        std::vector<std::uint8_t> data;
        std::string why = unpackEntry(zip, entry, data);
        if (!why.empty()) return refuseUnpacking(std::move(why));
        // emplace would keep the first of two equal names; readCastleZip has already refused
        // duplicates.
        unpacked.files.emplace(entry.name, std::move(data));
    }
    unpacked.ok = true;
    return unpacked;
}

}  // namespace brask::castlezip
