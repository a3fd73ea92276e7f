// paint's record of the pictures it wrote, kept in the picture folder beside them (painted.txt): a
// picture whose bytes match a line of the record is paint's own and may be painted again; any
// other is the author's. Pure text and arithmetic; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "game/castle_layout.h"

namespace brask::paint {

inline constexpr std::string_view paintedRecordName = layout::paintedRecordBase;

// FNV-1a over the file's bytes, 64 bits: it tells a changed picture from paint's own, and nothing
// here needs more (no one gains by forging it).
std::uint64_t fileChecksum(std::string_view bytes);

// Picture file name -> the checksums paint may have left there. Several while pictures are being
// written: the old and the new, so that an interrupted paint still knows every picture it left.
using PaintedRecord = std::map<std::string, std::set<std::uint64_t>>;

// "CHECKSUM NAME" lines, 16 hexadecimal digits and the file name, after a comment that says what the
// file is. Lines that do not read so are skipped.
PaintedRecord readPaintedRecord(std::string_view text);
std::string formatPaintedRecord(const PaintedRecord& record);

}  // namespace brask::paint
