// What a picture costs to read: only the headers, the colour table and the rows that reach the
// target, never more than pictureReadLimit, whatever size the file has or claims.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "display/bitmap_format.h"
#include "tests/bitmap/bitmap_test_support.h"
#include "display/display.h"
#include "display/headless/headless.h"
#include "tests/support/temp_dir.h"

namespace brask {
namespace {

using test::BmpFields;
using test::Bytes;
using test::Target;

// A file of any length that exists only as a rule: its first bytes are `head`, every later byte is
// byteAt(offset). Counts what the reader asks for.
class RulePicture final : public bitmap::PictureSource {
public:
    RulePicture(Bytes head, std::uint64_t size, std::function<std::uint8_t(std::uint64_t)> byteAt)
        : head_(std::move(head)), size_(size), byteAt_(std::move(byteAt)) {}

    std::uint64_t size() const override { return size_; }
    std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t count) override {
        largestRequest = std::max<std::uint64_t>(largestRequest, count);
        const std::size_t given = at >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at));
        buffer_.resize(given);
        for (std::size_t i = 0; i < given; ++i) {
            buffer_[i] = at + i < head_.size() ? head_[at + i] : byteAt_(at + i);
        }
        bytesGiven += given;
        return buffer_;
    }

    std::uint64_t bytesGiven = 0;
    std::uint64_t largestRequest = 0;

private:
    Bytes head_;
    std::uint64_t size_;
    std::function<std::uint8_t(std::uint64_t)> byteAt_;
    Bytes buffer_;
};

std::uint8_t pattern(std::uint64_t offset) { return static_cast<std::uint8_t>(offset * 7 + (offset >> 11)); }

// Headers and table: what parsing may read besides the rows.
constexpr std::uint64_t headerAllowance = 70 + 16 + 1024;

struct RowCase {
    const char* what;
    std::int32_t width;
    std::int32_t height;             // negative: top-down
    std::uint64_t extraBytes;        // after the last row
    std::int64_t storedRowsPresent;  // rows in the file; the rest of the claimed height is missing
    int expected;
};

// 24-bit rows of the pattern, decoded into a 640 x 480 target: each pixel is the pattern's three
// bytes at its place in its stored row, and the reader asks for at most the 480 rows' first 1,920
// bytes besides the headers.
TEST(PictureReading, OnlyTheRowsThatReachTheTargetAreRead) {
    const RowCase cases[] = {
        {"640 x 480, then 32 GB", 640, 480, 32ull << 30, 480, bitmapLoaded},
        {"3,000,000 pixels wide", 3000000, 480, 0, 480, bitmapLoaded},
        {"1,000,000 rows, bottom-up", 640, 1000000, 0, 1000000, bitmapLoaded},
        {"1,000,000 rows, top-down", 640, -1000000, 0, 1000000, bitmapLoaded},
        {"3,000,000 wide, 700 rows top-down, then 4 GB", 3000000, -700, 4ull << 30, 700, bitmapLoaded},
        {"3,000,000 wide, 1,000,000 rows, 100 present", 3000000, 1000000, 0, 100, bitmapUnreadable},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFields fields;
        fields.width = c.width;
        fields.height = c.height;
        const Bytes head = test::buildBmp(fields);
        const std::uint64_t stride = (static_cast<std::uint64_t>(c.width) * 3 + 3) / 4 * 4;
        const std::uint64_t rowsStart = head.size();
        RulePicture file(head, rowsStart + static_cast<std::uint64_t>(c.storedRowsPresent) * stride + c.extraBytes, pattern);
        Target target(640, 480);
        bitmap::BitmapLayout layout;
        ASSERT_EQ(bitmap::parseBitmapHeader(file, layout), bitmapLoaded);
        EXPECT_EQ(bitmap::decodeBitmapPixels(file, layout, target.view()), c.expected);
        EXPECT_LE(file.bytesGiven, headerAllowance + 480u * 1920u);
        EXPECT_TRUE(target.gapsUntouched());

        const std::int64_t rows = c.height < 0 ? -static_cast<std::int64_t>(c.height) : c.height;
        long wrong = 0;
        for (int y = 0; y < 480; y += 7) {
            const std::int64_t stored = c.height < 0 ? y : rows - 1 - y;
            for (int x = 0; x < 640; x += 13) {
                const std::uint64_t at = rowsStart + static_cast<std::uint64_t>(stored) * stride + 3u * x;
                const Colour want = stored < c.storedRowsPresent
                                        ? 0xFF000000u | pattern(at + 2) << 16 | pattern(at + 1) << 8 | pattern(at)
                                        : Target::fill;
                if (target.at(x, y) != want && wrong++ == 0) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << test::hex(want) << ", actual "
                                  << test::hex(target.at(x, y));
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Run-length data that never reaches its end code (a picture of 2^31 - 1 rows of nothing but line
// ends, in 32 GB) is read in pieces up to pictureReadLimit and then refused.
TEST(PictureReading, RunLengthDataIsReadUpToTheLimit) {
    BmpFields fields;
    fields.width = 640;
    fields.height = 0x7FFFFFFF;
    fields.bitCount = 8;
    fields.compression = 1;
    fields.palette.assign(256, 0x102030);
    const Bytes head = test::buildBmp(fields);
    RulePicture file(head, 32ull << 30, [](std::uint64_t) { return std::uint8_t{0}; });
    Target target(640, 480);
    bitmap::BitmapLayout layout;
    ASSERT_EQ(bitmap::parseBitmapHeader(file, layout), bitmapLoaded);
    EXPECT_EQ(bitmap::decodeBitmapPixels(file, layout, target.view()), bitmapUnreadable);
    EXPECT_LE(file.bytesGiven, headerAllowance + bitmap::pictureReadLimit);
    EXPECT_GE(file.bytesGiven, bitmap::pictureReadLimit) << "the data up to the limit is decoded";
    EXPECT_LE(file.largestRequest, 64u * 1024) << "read in pieces, not held whole";
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The game's case: real files of 4 GB and 32 GB (sparse) whose first bytes are a 640 x 480 picture
// load that picture, with the peak memory of the picture and not of the file.
TEST(PictureReading, HugeSparseFilesLoadTheirPictureInBoundedMemory) {
    test::TempDir dir;
    std::vector<std::vector<std::uint32_t>> rows(480, std::vector<std::uint32_t>(640));
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) rows[y][x] = static_cast<std::uint32_t>(x * 0x010203 + y * 0x030201) & 0xFFFFFF;
    }
    BmpFields fields;
    fields.width = 640;
    fields.height = -480;
    fields.pixels = test::packRows(rows, 24);
    const Bytes picture = test::buildBmp(fields);
    ASSERT_EQ(openScreen(640, 480, 32, 2, 0, 0), 0);
    auto image = createImage(640, 480);
    const long before = peakKilobytes();
    for (const std::uint64_t size : {4ull << 30, 32ull << 30}) {
        const std::string path = (dir.path() / ("huge-" + std::to_string(size >> 30) + ".bmp")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(picture.data()),
                                                    static_cast<std::streamsize>(picture.size()));
        std::filesystem::resize_file(path, size);
        std::fill(image->pixels.begin(), image->pixels.end(), 0u);
        EXPECT_EQ(loadBitmap(path, image.get()), bitmapLoaded) << size;
        EXPECT_EQ(image->at(0, 0), 0xFF000000u | rows[0][0]);
        EXPECT_EQ(image->at(639, 479), 0xFF000000u | rows[479][639]);
        EXPECT_EQ(image->at(123, 321), 0xFF000000u | rows[321][123]);
    }
    EXPECT_LT(peakKilobytes() - before, 16 * 1024) << "peak memory grew by this many KB";
    closeScreen();
}

}  // namespace
}  // namespace brask
