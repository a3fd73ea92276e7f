// Raw deflate streams (RFC 1951) made from bytes in memory: one block of the fixed codes, with
// matches found in the last 32 KB. Smaller than the input wherever it repeats itself, which text
// does; what it makes, any inflater unpacks (inflate.h's, a browser's DecompressionStream).
//
// Sizes in bytes. A pure function of its argument: any thread, no state between calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brask::files {

std::vector<std::uint8_t> deflateRaw(std::span<const std::uint8_t> bytes);

}  // namespace brask::files
