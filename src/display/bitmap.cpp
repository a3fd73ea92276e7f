// The BMP reader: headers, colour tables, bit-field masks, plain and run-length encoded rows.
//
// Every header field and every size product is checked in 64-bit arithmetic before it is used,
// no byte outside the file's span is read, and nothing is allocated from a size the file claims:
// a file that says it is 3,000,000 x 2,000,000 pixels costs no more than its real bytes.
#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "display/bitmap_format.h"
#include "display/display.h"

namespace brask::bitmap {

namespace {

constexpr std::uint64_t fileHeaderBytes = 14;
constexpr std::uint32_t opaqueAlpha = 0xFF000000u;

// ---- little-endian fields, read only where the caller has checked the span holds them ----------

std::uint32_t u16At(std::span<const std::uint8_t> f, std::uint64_t at) {
    return static_cast<std::uint32_t>(f[at]) | static_cast<std::uint32_t>(f[at + 1]) << 8;
}

std::uint32_t u32At(std::span<const std::uint8_t> f, std::uint64_t at) {
    return u16At(f, at) | u16At(f, at + 2) << 16;
}

std::int32_t i32At(std::span<const std::uint8_t> f, std::uint64_t at) {
    return static_cast<std::int32_t>(u32At(f, at));
}

bool holds(std::span<const std::uint8_t> f, std::uint64_t at, std::uint64_t count) {
    return at <= f.size() && count <= f.size() - at;
}

// ---- headers ------------------------------------------------------------------------------------

// How many bytes of the bitmap header are read for a header size H; 0 for a refused size.
std::uint64_t bitmapHeaderBytesRead(std::uint32_t headerSize) {
    if (headerSize == 12) return 12;
    if (headerSize < 16) return 0;
    if (headerSize < 20) return 16;
    if (headerSize < 24) return 20;
    if (headerSize < 108) return 24;
    return 56;  // up to and including the four masks
}

// Bits each pixel occupies in a row: 1, 2 or 4 share bytes, the rest take whole bytes.
int storedBitsPerPixel(int bitCount) {
    if (bitCount <= 8) return bitCount <= 4 ? bitCount : 8;
    return (bitCount + 7) / 8 * 8;
}

bool bitCountAccepted(int bitCount) {
    // 0, 3, 5, 6 and 7 have no row layout: 0 stores nothing, and the odd counts below 8 would
    // need pixels that straddle bytes, which no writer produces.
    if (bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8) return true;
    return bitCount > 8 && bitCount <= 32;
}

PixelFormat defaultFormat(int bitCount) {
    PixelFormat format;
    if (bitCount > 16) {
        format.red = makeChannelMask(0x00FF0000u);
        format.green = makeChannelMask(0x0000FF00u);
        format.blue = makeChannelMask(0x000000FFu);
        format.alpha = makeChannelMask(0xFF000000u);
    } else {
        format.red = makeChannelMask(0x7C00u);
        format.green = makeChannelMask(0x03E0u);
        format.blue = makeChannelMask(0x001Fu);
    }
    return format;
}

// Alpha by depth: up to 24 bits always opaque; above, from the alpha mask, or 0 without one.
void settleAlpha(PixelFormat& format, int bitCount) {
    if (bitCount <= 24) {
        format.alphaFromValue = false;
        format.fixedAlpha = 255;
    } else if (format.alpha.mask == 0) {
        format.alphaFromValue = false;
        format.fixedAlpha = 0;
    } else {
        format.alphaFromValue = true;
    }
}

// Reads the bit-field masks of a compression-3 file. Headers of 108 bytes and more hold all four;
// the 52- and 56-byte headers hold red, green, blue (and alpha) at the same place inside them;
// shorter headers are followed by three masks.
bool readMasks(PictureSource& file, std::uint32_t headerSize, PixelFormat& format) {
    const std::uint64_t insideHeader = fileHeaderBytes + 40;
    std::uint64_t at = fileHeaderBytes + headerSize;
    bool withAlpha = false;
    if (headerSize >= 108) {
        at = insideHeader;
        withAlpha = true;
    } else if (headerSize >= 52) {
        at = insideHeader;
        withAlpha = headerSize >= 56;
    }
    const std::span<const std::uint8_t> f = file.bytesAt(at, withAlpha ? 16 : 12);
    if (!holds(f, 0, withAlpha ? 16 : 12)) return false;
    format.red = makeChannelMask(u32At(f, 0));
    format.green = makeChannelMask(u32At(f, 4));
    format.blue = makeChannelMask(u32At(f, 8));
    format.alpha = makeChannelMask(withAlpha ? u32At(f, 12) : 0);
    return true;
}

// The colour table: always 2^bitCount entries. Entries past the end of the file read as opaque
// black rather than refusing the file: small pictures with short tables are common, and their
// pixels never use the missing entries.
void readPalette(std::span<const std::uint8_t> f, std::uint64_t at, int entryBytes, int entries,
                 std::array<Colour, 256>& palette) {
    for (int i = 0; i < entries; ++i) {
        const std::uint64_t entry = at + static_cast<std::uint64_t>(i) * entryBytes;
        if (!holds(f, entry, 3)) {
            palette[i] = opaqueAlpha;
            continue;
        }
        palette[i] = opaqueAlpha | static_cast<Colour>(f[entry + 2]) << 16 |
                     static_cast<Colour>(f[entry + 1]) << 8 | f[entry];
    }
}

// ---- fast forms of the per-pixel rule -----------------------------------------------------------

// The fast forms below give, for every stored value, exactly what convertPixelValue gives; the
// tests hold them to it over every 16- and 24-bit value and every value of each 32-bit byte.

// One channel: extract (value >> shift) & field, then scale it by scaleChannel, looked up in a
// table for n <= 8 and done as the shift by n - 8 otherwise.
struct ChannelScaler {
    int shift = 0;
    std::uint32_t field = 0;
    int down = 0;  // for n > 8
    bool byTable = true;
    std::array<std::uint8_t, 256> table{};

    explicit ChannelScaler(const ChannelMask& m) : shift(m.shift), field(m.field) {
        byTable = m.width <= 8;
        if (byTable) {
            for (std::uint32_t c = 0; c <= m.field; ++c) {
                table[c] = static_cast<std::uint8_t>(scaleChannel(c, m.width));
            }
        } else {
            down = m.width - 8;
        }
    }
    std::uint32_t operator()(std::uint32_t v) const {
        const std::uint32_t c = (v >> shift) & field;
        return byTable ? table[c] : c >> down;
    }
};

struct FastFormat {
    ChannelScaler red, green, blue, alpha;
    bool alphaFromValue;
    std::uint32_t fixedAlpha;

    explicit FastFormat(const PixelFormat& f)
        : red(f.red), green(f.green), blue(f.blue), alpha(f.alpha),
          alphaFromValue(f.alphaFromValue), fixedAlpha(f.fixedAlpha << 24) {}

    Colour operator()(std::uint32_t v) const {
        const std::uint32_t a = alphaFromValue ? alpha(v) << 24 : fixedAlpha;
        return a | red(v) << 16 | green(v) << 8 | blue(v);
    }
};

bool hasDefaultColourMasks(const PixelFormat& f) {
    return f.red.mask == 0x00FF0000u && f.green.mask == 0x0000FF00u && f.blue.mask == 0x000000FFu;
}

// ---- row converters: src holds the row's stored bytes, dst receives `count` Colours -----------

struct RowContext {
    const BitmapLayout* layout;
    const FastFormat* fast;
};

using RowConverter = void (*)(const std::uint8_t* src, Colour* dst, std::int64_t count,
                              const RowContext& ctx);

template <int Bits>
void convertIndexedRow(const std::uint8_t* src, Colour* dst, std::int64_t count,
                       const RowContext& ctx) {
    const Colour* palette = ctx.layout->palette.data();
    if constexpr (Bits == 8) {
        for (std::int64_t x = 0; x < count; ++x) dst[x] = palette[src[x]];
    } else {
        constexpr int perByte = 8 / Bits;
        constexpr unsigned indexMask = (1u << Bits) - 1;
        std::int64_t x = 0;
        for (; x + perByte <= count; x += perByte) {
            const unsigned byte = *src++;
            for (int k = 0; k < perByte; ++k) {
                dst[x + k] = palette[(byte >> (8 - Bits * (k + 1))) & indexMask];
            }
        }
        if (x < count) {
            const unsigned byte = *src;
            for (int k = 0; x < count; ++k, ++x) {
                dst[x] = palette[(byte >> (8 - Bits * (k + 1))) & indexMask];
            }
        }
    }
}

void convert16Row(const std::uint8_t* src, Colour* dst, std::int64_t count, const RowContext& ctx) {
    const FastFormat& fast = *ctx.fast;
    for (std::int64_t x = 0; x < count; ++x, src += 2) {
        dst[x] = fast(static_cast<std::uint32_t>(src[0]) | static_cast<std::uint32_t>(src[1]) << 8);
    }
}

void convert24Row(const std::uint8_t* src, Colour* dst, std::int64_t count, const RowContext& ctx) {
    const FastFormat& fast = *ctx.fast;
    for (std::int64_t x = 0; x < count; ++x, src += 3) {
        dst[x] = fast(static_cast<std::uint32_t>(src[0]) | static_cast<std::uint32_t>(src[1]) << 8 |
                      static_cast<std::uint32_t>(src[2]) << 16);
    }
}

template <void (*Form)(const std::uint8_t*, Colour*, std::int64_t)>
void convert24DefaultRowWith(const std::uint8_t* src, Colour* dst, std::int64_t count, const RowContext&) {
    Form(src, dst, count);
}

// Start-up spends most of its time here: the widest form the processor has runs, else the
// SSSE3 byte shuffle (every x86-64 processor of the last fifteen years), else the plain form.
RowConverter bestDefaultRow24() {
    static const RowConverter best = wideRowsAvailable()     ? convert24DefaultRowWith<convert24DefaultRowWide>
                                     : vectorRowsAvailable() ? convert24DefaultRowWith<convert24DefaultRowVector>
                                                             : convert24DefaultRowWith<convert24DefaultRow>;
    return best;
}

std::uint32_t load32(const std::uint8_t* src) {
    std::uint32_t v;
    std::memcpy(&v, src, sizeof v);
    return v;
}

void convert32Row(const std::uint8_t* src, Colour* dst, std::int64_t count, const RowContext& ctx) {
    const FastFormat& fast = *ctx.fast;
    for (std::int64_t x = 0; x < count; ++x, src += 4) dst[x] = fast(load32(src));
}

// 32 bits, default colour masks, alpha 0xFF000000 from the value: the stored bytes are the Colour.
void copy32Row(const std::uint8_t* src, Colour* dst, std::int64_t count, const RowContext&) {
    std::memcpy(dst, src, static_cast<std::size_t>(count) * 4);
}

// 32 bits, default colour masks, fixed alpha: keep red, green and blue, set the alpha byte.
void convert32FixedAlphaRow(const std::uint8_t* src, Colour* dst, std::int64_t count,
                            const RowContext& ctx) {
    const std::uint32_t alpha = ctx.fast->fixedAlpha;
    for (std::int64_t x = 0; x < count; ++x, src += 4) dst[x] = alpha | (load32(src) & 0xFFFFFFu);
}

RowConverter chooseRowConverter(const BitmapLayout& layout) {
    const PixelFormat& f = layout.format;
    switch (storedBitsPerPixel(layout.bitCount)) {
        case 1: return convertIndexedRow<1>;
        case 2: return convertIndexedRow<2>;
        case 4: return convertIndexedRow<4>;
        case 8: return convertIndexedRow<8>;
        case 16: return convert16Row;
        case 24: return hasDefaultColourMasks(f) ? bestDefaultRow24() : convert24Row;
        default: break;
    }
    if (!hasDefaultColourMasks(f)) return convert32Row;
    if (f.alphaFromValue) return f.alpha.mask == 0xFF000000u ? copy32Row : convert32Row;
    return convert32FixedAlphaRow;
}

// ---- plain rows ---------------------------------------------------------------------------------

// Bytes at the start of a row that hold its first `pixels` pixels.
std::uint64_t rowBytesFor(const BitmapLayout& layout, std::int64_t pixels) {
    return (static_cast<std::uint64_t>(pixels) * storedBitsPerPixel(layout.bitCount) + 7) / 8;
}

// Rows whose pixel bytes are all in the file; the last row's padding may be missing.
std::int64_t completeRowsOf(const BitmapLayout& layout, std::uint64_t fileSize) {
    if (layout.dataOffset > fileSize || layout.rowDataBytes > fileSize - layout.dataOffset) return 0;
    const std::uint64_t after = fileSize - layout.dataOffset - layout.rowDataBytes;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(after / layout.rowStride + 1, layout.height));
}

// Only rows inside the area are converted, only complete ones, and of each only the part the area
// shows is read. Which rows those are is settled before any is converted, so the rows can be
// converted top row first whatever the storage order; writing the target upwards, as bottom-up file
// order would, is about a quarter slower.
int decodePlainRows(PictureSource& file, const BitmapLayout& layout, const PixelTarget& target) {
    const std::int64_t areaWidth = std::min<std::int64_t>(layout.width, target.width);
    const std::int64_t areaHeight = std::min<std::int64_t>(layout.height, target.height);
    const std::int64_t completeRows = completeRowsOf(layout, file.size());
    // The stored rows that reach the area, [first, last]; rows past completeRows are missing.
    const std::int64_t first = layout.bottomUp ? layout.height - areaHeight : 0;
    const std::int64_t last = std::min(layout.bottomUp ? layout.height - 1 : areaHeight - 1, completeRows - 1);
    if (last < first) return completeRows < layout.height ? bitmapUnreadable : bitmapLoaded;

    const std::uint64_t used = rowBytesFor(layout, areaWidth);
    const auto rows = static_cast<std::uint64_t>(last - first + 1);
    if (rows > pictureReadLimit / used) return bitmapUnreadable;
    // Rows close together come in one read; the rows of a very wide picture lie far apart, and
    // each is read alone. Both stop short only when the file shrank after it was opened.
    const std::uint64_t spanBytes = (rows - 1) * layout.rowStride + used;
    const bool inOneBlock = spanBytes <= rowBlockLimit;
    std::span<const std::uint8_t> block;
    if (inOneBlock) block = file.bytesAt(layout.dataOffset + static_cast<std::uint64_t>(first) * layout.rowStride, spanBytes);

    const FastFormat fast(layout.format);
    const RowContext ctx{&layout, &fast};
    const RowConverter convert = chooseRowConverter(layout);
    bool rowMissing = completeRows < layout.height;
    for (std::int64_t pictureRow = 0; pictureRow < areaHeight; ++pictureRow) {
        const std::int64_t stored = layout.bottomUp ? layout.height - 1 - pictureRow : pictureRow;
        if (stored > last) continue;
        const std::uint64_t fromFirst = static_cast<std::uint64_t>(stored - first) * layout.rowStride;
        const std::span<const std::uint8_t> row =
            inOneBlock ? (holds(block, fromFirst, used) ? block.subspan(fromFirst, used) : std::span<const std::uint8_t>())
                       : file.bytesAt(layout.dataOffset + static_cast<std::uint64_t>(stored) * layout.rowStride, used);
        if (row.size() < used) {
            rowMissing = true;
            continue;
        }
        convert(row.data(), target.pixels + pictureRow * target.pitch, areaWidth, ctx);
    }
    return rowMissing ? bitmapUnreadable : bitmapLoaded;
}

// ---- run-length encoded rows --------------------------------------------------------------------

// The run-length data, taken byte by byte from `from` in pieces, to the end of the file or to
// pictureReadLimit bytes, whichever comes first.
class ByteStream {
public:
    ByteStream(PictureSource& file, std::uint64_t from)
        : file_(file), next_(from),
          end_(from >= file.size() ? from : from + std::min(file.size() - from, pictureReadLimit)) {}

    bool take(unsigned& byte) {
        if (pos_ == piece_.size()) {
            if (next_ >= end_) return false;
            piece_ = file_.bytesAt(next_, static_cast<std::size_t>(std::min(pieceBytes, end_ - next_)));
            pos_ = 0;
            if (piece_.empty()) return false;
            next_ += piece_.size();
        }
        byte = piece_[pos_++];
        return true;
    }

private:
    static constexpr std::uint64_t pieceBytes = 64 * 1024;
    PictureSource& file_;
    std::uint64_t next_;  // where the next piece starts
    const std::uint64_t end_;
    std::span<const std::uint8_t> piece_;
    std::size_t pos_ = 0;
};

// Decodes compression 1 (8 bits) and 2 (4 bits). The cursor may rest on the picture's right or
// bottom edge, but no pixel may be written past it: a run or delta that would leave the picture,
// or data that ends before the end-of-bitmap code, stops with bitmapUnreadable.
class RunLengthDecoder {
public:
    RunLengthDecoder(PictureSource& file, const BitmapLayout& layout, const PixelTarget& target)
        : data_(file, layout.dataOffset), layout_(layout), target_(target),
          areaWidth_(std::min<std::int64_t>(layout.width, target.width)),
          areaHeight_(std::min<std::int64_t>(layout.height, target.height)) {}

    int run() {
        for (;;) {
            unsigned count = 0;
            unsigned value = 0;
            if (!data_.take(count) || !data_.take(value)) return bitmapUnreadable;
            if (count > 0) {
                if (!writeRun(count, value)) return bitmapUnreadable;
                continue;
            }
            switch (value) {
                case 0:  // end of line
                    if (row_ >= layout_.height) return bitmapUnreadable;
                    x_ = 0;
                    ++row_;
                    break;
                case 1:  // end of bitmap
                    return bitmapLoaded;
                case 2: {  // delta: right and up (towards later stored rows)
                    unsigned right = 0;
                    unsigned up = 0;
                    if (!data_.take(right) || !data_.take(up)) return bitmapUnreadable;
                    x_ += right;
                    row_ += up;
                    if (x_ > layout_.width || row_ > layout_.height) return bitmapUnreadable;
                    break;
                }
                default:
                    if (!writeAbsolute(value)) return bitmapUnreadable;
                    break;
            }
        }
    }

private:
    bool fits(unsigned count) const {
        return row_ < layout_.height && x_ + static_cast<std::int64_t>(count) <= layout_.width;
    }

    void put(std::int64_t x, unsigned index) {
        const std::int64_t pictureRow = layout_.height - 1 - row_;
        if (pictureRow < areaHeight_ && x < areaWidth_) {
            target_.pixels[pictureRow * target_.pitch + x] = layout_.palette[index];
        }
    }

    // A run repeats one index (8 bits) or alternates the two nibbles of one byte (4 bits).
    bool writeRun(unsigned count, unsigned value) {
        if (!fits(count)) return false;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index =
                layout_.bitCount == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F);
            put(x_ + i, index);
        }
        x_ += count;
        return true;
    }

    // Absolute mode: `count` literal indexes, their bytes padded to a 16-bit word. A missing pad
    // byte is left to the next code's read to find.
    bool writeAbsolute(unsigned count) {
        if (!fits(count)) return false;
        const unsigned bytes = layout_.bitCount == 8 ? count : (count + 1) / 2;
        unsigned byte = 0;
        for (unsigned i = 0; i < count; ++i) {
            if ((layout_.bitCount == 8 || i % 2 == 0) && !data_.take(byte)) return false;
            const unsigned index = layout_.bitCount == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
            put(x_ + i, index);
        }
        x_ += count;
        if (bytes % 2 == 1) data_.take(byte);
        return true;
    }

    ByteStream data_;
    const BitmapLayout& layout_;
    const PixelTarget& target_;
    const std::int64_t areaWidth_;
    const std::int64_t areaHeight_;
    std::int64_t x_ = 0;
    std::int64_t row_ = 0;  // stored row: 0 is the picture's bottom row
};

}  // namespace

bool targetUsable(const PixelTarget& t) {
    return t.pixels != nullptr && t.width > 0 && t.height > 0 && t.pitch >= t.width;
}

ChannelMask makeChannelMask(std::uint32_t mask) {
    ChannelMask m;
    m.mask = mask;
    if (mask == 0) return m;
    m.shift = std::countr_zero(mask);
    m.width = 32 - std::countl_zero(mask) - m.shift;
    m.field = mask >> m.shift;
    return m;
}

std::uint32_t scaleChannel(std::uint32_t c, int n) {
    if (n <= 0) return 0;
    if (n > 8) return c >> (n - 8);
    std::uint32_t scaled = c << (8 - n);
    if (2 * n >= 8) scaled |= c >> (2 * n - 8);
    return scaled;
}

// 24 bits with the default masks: the bytes are blue, green, red, so each Colour is three bytes
// read little-endian with alpha 255. Four pixels at a time come out of three 32-bit words.
void convert24DefaultRow(const std::uint8_t* src, Colour* dst, std::int64_t count) {
    std::int64_t x = 0;
    for (; x + 4 <= count; x += 4, src += 12) {
        std::uint32_t w[3];
        std::memcpy(w, src, sizeof w);
        dst[x] = opaqueAlpha | (w[0] & 0xFFFFFFu);
        dst[x + 1] = opaqueAlpha | (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
        dst[x + 2] = opaqueAlpha | (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
        dst[x + 3] = opaqueAlpha | (w[2] >> 8);
    }
    for (; x < count; ++x, src += 3) {
        dst[x] = opaqueAlpha | static_cast<std::uint32_t>(src[0]) |
                 static_cast<std::uint32_t>(src[1]) << 8 | static_cast<std::uint32_t>(src[2]) << 16;
    }
}

Colour convertPixelValue(std::uint32_t value, const PixelFormat& format) {
    const auto channel = [value](const ChannelMask& m) -> std::uint32_t {
        if (m.mask == 0) return 0;
        return scaleChannel((value >> m.shift) & m.field, m.width);
    };
    const std::uint32_t alpha = format.alphaFromValue ? channel(format.alpha) : format.fixedAlpha;
    return alpha << 24 | channel(format.red) << 16 | channel(format.green) << 8 |
           channel(format.blue);
}

// Reads at most the two headers, the colour table and the masks: about 1,100 bytes, wherever the
// header size puts the table.
int parseBitmapHeader(PictureSource& file, BitmapLayout& layout) {
    const std::span<const std::uint8_t> f = file.bytesAt(0, fileHeaderBytes + bitmapHeaderBytesRead(108));
    if (!holds(f, 0, fileHeaderBytes + 4) || f[0] != 'B' || f[1] != 'M') return bitmapUnreadable;
    const std::uint32_t headerSize = u32At(f, 14);
    const std::uint64_t headerBytesRead = bitmapHeaderBytesRead(headerSize);
    if (headerBytesRead == 0 || !holds(f, fileHeaderBytes, headerBytesRead)) {
        return bitmapUnreadable;
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t compression = 0;
    BitmapLayout out;
    if (headerSize == 12) {
        width = u16At(f, 18);
        height = u16At(f, 20);
        planes = u16At(f, 22);
        out.bitCount = static_cast<int>(u16At(f, 24));
    } else {
        width = i32At(f, 18);
        height = i32At(f, 22);
        planes = u16At(f, 26);
        out.bitCount = static_cast<int>(u16At(f, 28));
        if (headerSize >= 20) compression = u32At(f, 30);
    }
    if (planes > 1 || width <= 0 || height == 0 || compression > 3) return bitmapUnreadable;
    if (height < 0 && (compression == 1 || compression == 2)) return bitmapUnreadable;
    if (!bitCountAccepted(out.bitCount)) return bitmapUnreadable;
    // Bit fields describe 16- to 32-bit values; a compression-3 file with a colour table holds rows
    // of some other coding (Huffman, on one old system) that would decode as noise.
    if (compression == 3 && out.bitCount <= 8) return bitmapUnreadable;
    if (compression == 1 && out.bitCount != 8) return bitmapUnreadable;
    if (compression == 2 && out.bitCount != 4) return bitmapUnreadable;

    out.width = width;
    out.height = height < 0 ? -height : height;
    out.bottomUp = height > 0;
    out.compression = static_cast<int>(compression);
    out.rowDataBytes = (static_cast<std::uint64_t>(width) * storedBitsPerPixel(out.bitCount) + 7) / 8;
    out.rowStride = (out.rowDataBytes + 3) / 4 * 4;

    // `f` is left here: the reads below may replace its bytes.
    const std::uint32_t storedDataOffset = u32At(f, 10);
    const std::uint64_t tableStart = fileHeaderBytes + headerSize;
    std::uint64_t tableBytes = 0;
    if (out.bitCount <= 8) {
        const int entries = 1 << out.bitCount;
        const int entryBytes = headerSize == 12 ? 3 : 4;
        tableBytes = static_cast<std::uint64_t>(entries) * entryBytes;
        readPalette(file.bytesAt(tableStart, static_cast<std::size_t>(tableBytes)), 0, entryBytes, entries, out.palette);
    }

    if (compression == 3) {
        if (!readMasks(file, headerSize, out.format)) return bitmapUnreadable;
    } else {
        out.format = defaultFormat(out.bitCount);
    }
    settleAlpha(out.format, out.bitCount);

    out.dataOffset = storedDataOffset;
    if (out.dataOffset == 0) out.dataOffset = tableStart + tableBytes;
    layout = out;
    return bitmapLoaded;
}

int parseBitmapHeader(std::span<const std::uint8_t> file, BitmapLayout& layout) {
    MemoryPicture source(file);
    return parseBitmapHeader(source, layout);
}

int decodeBitmapPixels(PictureSource& file, const BitmapLayout& layout, const PixelTarget& target) {
    if (layout.compression == 1 || layout.compression == 2) {
        return RunLengthDecoder(file, layout, target).run();
    }
    return decodePlainRows(file, layout, target);
}

int decodeBitmapPixels(std::span<const std::uint8_t> file, const BitmapLayout& layout,
                       const PixelTarget& target) {
    MemoryPicture source(file);
    return decodeBitmapPixels(source, layout, target);
}

std::string normaliseBitmapPath(std::string_view path) {
    // No length limit: the existence test opens the whole name, so the load must too.
    std::string name(path);
    // The other platform's separator becomes this one's.
    constexpr char own = static_cast<char>(std::filesystem::path::preferred_separator);
    constexpr char other = own == '/' ? '\\' : '/';
    std::replace(name.begin(), name.end(), other, own);
    return name;
}

}  // namespace brask::bitmap

namespace brask {

int decodeBitmap(std::span<const std::uint8_t> file, const PixelTarget& target) {
    if (!bitmap::targetUsable(target)) return bitmapNoTarget;
    bitmap::BitmapLayout layout;
    if (bitmap::parseBitmapHeader(file, layout) != bitmapLoaded) return bitmapUnreadable;
    return bitmap::decodeBitmapPixels(file, layout, target);
}

}  // namespace brask
