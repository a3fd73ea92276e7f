// Raw deflate streams (RFC 1951, as inside zip entries) unpacked from bytes in memory, and the
// CRC-32 that zip files check them with. The packed bytes come from strangers: every block header,
// code length, length and distance is checked before it is used, the output never grows past the
// caller's limit, and a damaged stream ends with a status, never with a read or write out of
// bounds.
//
// Sizes in bytes. Pure functions of their arguments: any thread, no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brask::files {

enum class InflateStatus {
    ok,        // the stream's last block ended; everything it holds was appended
    tooLarge,  // the stream holds more than the limit allows (what fitted was appended)
    cutShort,  // the packed bytes end before the stream's last block does
    damaged,   // a block type, code table, length or distance no encoder writes
};

struct InflateResult {
    InflateStatus status = InflateStatus::damaged;
    std::size_t produced = 0;  // bytes appended to the output
    std::size_t consumed = 0;  // packed bytes the stream took, up to its last block's end (ok only)
};

// Unpacks the raw deflate stream at the start of `packed` and appends it to `out`, which grows to at
// most `limit` more bytes than it held (reserve that much first where the size is known, and no
// reallocation happens). Distances reach back into this stream's output only, never into what `out`
// held before. Bytes after the stream's end are not looked at.
InflateResult inflateRaw(std::span<const std::uint8_t> packed, std::size_t limit, std::vector<std::uint8_t>& out);

// The CRC-32 of zip, gzip and PNG (polynomial 0xEDB88320, reflected, inverted before and after).
// `crc` continues an earlier result over the bytes that follow it; 0 starts afresh.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace brask::files
