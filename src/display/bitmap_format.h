// The BMP reader's inner parts, open to its tests, the decode tool and the benchmark.
//
// The reader (bitmap.cpp, with the x86-64 row forms in bitmap_rows_x86_64.cpp) takes a picture's
// bytes from a PictureSource: the whole file in memory (decodeBitmap, the tests, the fuzzer) or an
// open file read by offset (loadBitmap, bitmap_load.cpp; PictureFile, bitmap_file.cpp), through the
// same code. It asks only for what the picture can use for its target: the headers, the colour
// table, the masks and the rows that reach the target, never more than pictureReadLimit bytes. Any
// thread may call these; nothing here touches the screen. decodeBitmap (display.h) is
// parseBitmapHeader followed by decodeBitmapPixels.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"

namespace brask::files {
class ReadOnlyFile;
}

namespace brask::bitmap {

// Where one colour channel lies in a pixel value. A mask of 0 gives the channel the value 0.
struct ChannelMask {
    std::uint32_t mask = 0;
    int shift = 0;             // trailing zero bits of the mask
    int width = 0;             // bits from the lowest to the highest set bit (holes included)
    std::uint32_t field = 0;   // mask >> shift
};

ChannelMask makeChannelMask(std::uint32_t mask);

// Scales a channel value c of n bits (1..32) to 8 bits: for n <= 8, c << (8 - n), OR-ed with
// c >> (2n - 8) when 2n >= 8; for n > 8, c >> (n - 8). c must fit in n bits.
std::uint32_t scaleChannel(std::uint32_t c, int n);

// How 16-, 24- and 32-bit pixel values become Colours.
struct PixelFormat {
    ChannelMask red, green, blue, alpha;
    bool alphaFromValue = false;  // false: alpha is fixed at fixedAlpha
    std::uint32_t fixedAlpha = 255;
};

// The exact per-pixel rule. The row loops use faster forms that tests hold against this one.
Colour convertPixelValue(std::uint32_t value, const PixelFormat& format);

// 24-bit rows with the default masks: the plain form, the SSSE3 byte-shuffle form (call it only
// when vectorRowsAvailable()) and the AVX-512 byte-permute form (only when wideRowsAvailable()).
// All give exactly convertPixelValue's result and touch only count pixels on either side. Away from
// x86-64 both "available" tests say no and the two forms are the plain one.
void convert24DefaultRow(const std::uint8_t* src, Colour* dst, std::int64_t count);
bool vectorRowsAvailable();
void convert24DefaultRowVector(const std::uint8_t* src, Colour* dst, std::int64_t count);
bool wideRowsAvailable();
void convert24DefaultRowWide(const std::uint8_t* src, Colour* dst, std::int64_t count);

// What the headers say, checked. Offsets and sizes are 64-bit so that no product can wrap.
struct BitmapLayout {
    std::int64_t width = 0;   // pixels, > 0
    std::int64_t height = 0;  // rows, > 0 (the absolute value of the header's height)
    bool bottomUp = true;     // positive header height: the bottom row is stored first
    int bitCount = 0;         // 1, 2, 4, 8, or 9..32
    int compression = 0;      // 0 plain, 1 run-length 8-bit, 2 run-length 4-bit, 3 bit fields
    std::uint64_t dataOffset = 0;    // from the start of the file, may lie beyond its end
    std::uint64_t rowDataBytes = 0;  // bytes holding one row's pixels, before padding
    std::uint64_t rowStride = 0;     // rowDataBytes padded to a multiple of 4
    std::array<Colour, 256> palette{};  // 2^bitCount entries, for bit counts of 8 and less
    PixelFormat format;              // for bit counts above 8
};

// A target the decoder may write: pixels, a positive size, a pitch of at least the width.
bool targetUsable(const PixelTarget& t);

// The most bytes one picture costs to read, and to hold at once: run-length data past it, or plain
// rows for a target so large that they would need more, make the picture unreadable.
inline constexpr std::uint64_t pictureReadLimit = 64u << 20;
// Plain rows that reach the target are read in one piece when they lie within this span of the file;
// farther apart (a very wide picture), each row's part that the target shows is read alone.
inline constexpr std::uint64_t rowBlockLimit = 16u << 20;

// Where the reader takes a picture's bytes from. One source belongs to one thread at a time.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // The file's length in bytes.
    virtual std::uint64_t size() const = 0;
    // The bytes [at, at + count) that the file holds: fewer at its end, none past it. `count` is at
    // most pictureReadLimit. Valid until the next call.
    virtual std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t count) = 0;
};

// A whole file in memory, which the caller keeps for the source's life.
class MemoryPicture final : public PictureSource {
public:
    explicit MemoryPicture(std::span<const std::uint8_t> file) : file_(file) {}
    std::uint64_t size() const override { return file_.size(); }
    std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t count) override {
        if (at >= file_.size()) return {};
        return file_.subspan(static_cast<std::size_t>(at), std::min<std::uint64_t>(count, file_.size() - at));
    }

private:
    std::span<const std::uint8_t> file_;
};

// A picture file opened through the file module (a regular file, never waited for) and read by
// offset where the reader asks. What it reads lands in `buffer`, which the caller may keep between
// loads so that loading many pictures allocates once; it holds at most pictureReadLimit bytes.
class PictureFile final : public PictureSource {
public:
    explicit PictureFile(std::vector<std::uint8_t>& buffer);
    ~PictureFile() override;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // False when the file cannot be opened or is not a regular file.
    bool open(const std::string& path);
    std::uint64_t size() const override;
    std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t count) override;

private:
    std::unique_ptr<files::ReadOnlyFile> file_;
    std::vector<std::uint8_t>& buffer_;
};

// Reads and checks the file and bitmap headers, the colour table and the masks. Returns
// bitmapLoaded with `layout` filled, or bitmapUnreadable when anything is refused or missing.
int parseBitmapHeader(PictureSource& file, BitmapLayout& layout);
int parseBitmapHeader(std::span<const std::uint8_t> file, BitmapLayout& layout);

// Decodes the pixel rows of a parsed file into the target: bitmapLoaded, or bitmapUnreadable when
// the data ends early, a run leaves the picture or the rows would cost more than pictureReadLimit
// (what was written stays).
int decodeBitmapPixels(PictureSource& file, const BitmapLayout& layout, const PixelTarget& target);
int decodeBitmapPixels(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                       const PixelTarget& target);

// The game's path rule: the other platform's separator (a backslash on Linux) turned into this one's.
std::string normaliseBitmapPath(std::string_view path);

}  // namespace brask::bitmap
