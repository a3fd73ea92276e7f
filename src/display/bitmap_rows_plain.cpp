// Processors without the x86-64 vector forms: the plain 24-bit row conversion serves every caller.
#include "display/bitmap_format.h"

namespace brask::bitmap {

bool vectorRowsAvailable() { return false; }

void convert24DefaultRowVector(const std::uint8_t* src, Colour* dst, std::int64_t count) {
    convert24DefaultRow(src, dst, count);
}

bool wideRowsAvailable() { return false; }

void convert24DefaultRowWide(const std::uint8_t* src, Colour* dst, std::int64_t count) {
    convert24DefaultRow(src, dst, count);
}

}  // namespace brask::bitmap
