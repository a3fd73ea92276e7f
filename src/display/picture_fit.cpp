/*
 * Places a picture on a monitor and redraws changed rows of it at the new size. fitPicture decides
 * between a whole-number scale and a filtered one, and its result then steers both scaledRows,
 * which turns source rows into target rows, and scalePictureRows, which paints them. Whole scales
 * try the streaming stores first and fall back to the plain loop; filtered ones blend four source
 * pixels per target pixel. Nothing is kept between calls, so the caller must pass the same fit and
 * picture size each time. Target rows count from the scaled picture's top, not the monitor's.
 */
#include "display/picture_fit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brask {
namespace {

constexpr std::uint32_t rgbMask = 0x00FFFFFF;

// Halves the space left over, so an odd spare pixel goes to the right or the bottom. 1280 x 960 on
// 1920 x 1080 lands at (320, 60).
PixelRect centred(int width, int height, int monitorWidth, int monitorHeight) {
    return {(monitorWidth - width) / 2, (monitorHeight - height) / 2, width, height};
}

// The largest rectangle of the picture's aspect inside the monitor, rounded to whole pixels.
PixelRect aspectFit(int pictureWidth, int pictureHeight, int monitorWidth, int monitorHeight) {
    // Tries the full height first and gives way to the full width if that is too wide. Adding half
    // the divisor rounds to nearest. 640 x 480 on 1366 x 768 gives 1024 x 768; on 1080 x 1920 the
    // width would be 2560, so it becomes 1080 x 810.
    std::int64_t height = monitorHeight;
    std::int64_t width = (height * pictureWidth + pictureHeight / 2) / pictureHeight;
    if (width > monitorWidth) {
        width = monitorWidth;
        height = (width * pictureHeight + pictureWidth / 2) / pictureWidth;
    }
    // A very flat or narrow picture can round to 0 in one direction; one pixel is kept because the
    // sampling later divides by these sizes.
    return centred(static_cast<int>(std::max<std::int64_t>(width, 1)),
                   static_cast<int>(std::max<std::int64_t>(height, 1)), monitorWidth,
                   monitorHeight);
}

// Right and bottom edges are exclusive and summed in 64 bits, so a far-off corner plus a size
// cannot overflow.
std::int64_t overlapArea(const PixelRect& a, const PixelRect& b) {
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.x} + a.width,
                                                      std::int64_t{b.x} + b.width);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.y} + a.height,
                                                       std::int64_t{b.y} + b.height);
    // Needed before multiplying: rectangles apart in both directions give two negative
    // differences, whose product would look like a real overlap.
    if (right <= left || bottom <= top) return 0;
    return (right - left) * (bottom - top);
}

}  // namespace

namespace detail {

// Each picture pixel becomes a factor x factor square, alpha cleared: the first target row of a
// picture row pixel by pixel, the others copies of it.
void scaleRowsByFactorRule(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                           int factor, std::uint32_t* target, int targetPitch, int first, int last) {
    // Pitches are in bytes, so rows are found through byte pointers and only then read as pixels.
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    // Covers the scaled pixels without any row padding, so the copies below leave the bars beside
    // the picture untouched.
    const std::size_t rowBytes = static_cast<std::size_t>(pictureWidth) * factor * 4;
    for (int row = first; row <= last; ++row) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(sourceBytes + std::size_t(row) * sourcePitch);
        std::uint8_t* firstOut = targetBytes + std::size_t(row) * factor * targetPitch;
        auto* out = reinterpret_cast<std::uint32_t*>(firstOut);
        for (int x = 0; x < pictureWidth; ++x) {
            const std::uint32_t pixel = in[x] & rgbMask;
            for (int k = 0; k < factor; ++k) *out++ = pixel;
        }
        for (int k = 1; k < factor; ++k)
            std::memcpy(firstOut + std::size_t(k) * targetPitch, firstOut, rowBytes);
    }
}

#if defined(__SSE2__)
namespace {

// Four picture pixels (alpha already cleared) as Factor x 4 target pixels, in 16-byte stores.
template <int Factor>
void streamFour(__m128i pixels, __m128i*& out) {
    // out must be on a 16-byte boundary, and stays there because each call advances it by Factor
    // whole stores. For factor 2 the lanes come out as p0 p0 p1 p1, then p2 p2 p3 p3.
    if constexpr (Factor == 2) {
        _mm_stream_si128(out++, _mm_unpacklo_epi32(pixels, pixels));
        _mm_stream_si128(out++, _mm_unpackhi_epi32(pixels, pixels));
    } else if constexpr (Factor == 3) {
        // _MM_SHUFFLE names the highest lane first, so these three read in memory as p0 p0 p0 p1,
        // p1 p1 p2 p2, p2 p3 p3 p3.
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 0, 0, 0)));
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 2, 1, 1)));
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(0, 0, 0, 0)));
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 2, 2, 2)));
        _mm_stream_si128(out++, _mm_shuffle_epi32(pixels, _MM_SHUFFLE(3, 3, 3, 3)));
    }
}

// Builds each of the Factor target rows from the source again. Copying the first one, as the rule
// does, would read back into the cache the very lines the streaming stores keep out of it.
template <int Factor>
void streamRows(const std::uint8_t* sourceBytes, int sourcePitch, int pictureWidth,
                std::uint8_t* targetBytes, int targetPitch, int first, int last) {
    const __m128i mask = _mm_set1_epi32(static_cast<int>(rgbMask));
    // The width cut down to a multiple of four: 642 gives 640, and the last two pixels go through
    // the tail loop.
    const int inFours = pictureWidth & ~3;
    for (int row = first; row <= last; ++row) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(sourceBytes + std::size_t(row) * sourcePitch);
        for (int k = 0; k < Factor; ++k) {
            std::uint8_t* rowOut = targetBytes + (std::size_t(row) * Factor + k) * targetPitch;
            auto* out = reinterpret_cast<__m128i*>(rowOut);
            for (int x = 0; x < inFours; x += 4) {
                // An unaligned load, since only the target's alignment has been checked.
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                streamFour<Factor>(_mm_and_si128(four, mask), out);
            }
            auto* tail = reinterpret_cast<std::uint32_t*>(out);
            for (int x = inFours; x < pictureWidth; ++x) {
                for (int j = 0; j < Factor; ++j) *tail++ = in[x] & rgbMask;
            }
        }
    }
    _mm_sfence();  // the stores are seen by whoever reads the target next (the window system)
}

}  // namespace
#endif

// The rule's squares in 16-byte streaming stores. A scaled picture of 5 to 20 MB is larger than
// the cache and is read next by the window system, not by us: storing past the cache spares
// reading every target line in first (a 4 x frame took a third less processor time here). For
// the factors of today's monitors (2, 3, 4) and targets whose rows start on 16 bytes; false where
// it does not apply, and the caller uses the rule.
bool scaleRowsByFactorStreaming(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                                int factor, std::uint32_t* target, int targetPitch, int first,
                                int last) {
#if defined(__SSE2__)
    // Streaming stores fault on an address off 16 bytes. An aligned start and pitch together put
    // every row on the boundary, and refusing here, before any write, lets the caller redo the
    // whole job.
    if (targetPitch % 16 != 0 || reinterpret_cast<std::uintptr_t>(target) % 16 != 0) return false;
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    switch (factor) {
    case 2:
        streamRows<2>(sourceBytes, sourcePitch, pictureWidth, targetBytes, targetPitch, first, last);
        return true;
    case 3:
        streamRows<3>(sourceBytes, sourcePitch, pictureWidth, targetBytes, targetPitch, first, last);
        return true;
    case 4:
        streamRows<4>(sourceBytes, sourcePitch, pictureWidth, targetBytes, targetPitch, first, last);
        return true;
    default:
        return false;
    }
#else
    (void)source, (void)sourcePitch, (void)pictureWidth, (void)factor, (void)target;
    (void)targetPitch, (void)first, (void)last;
    return false;
#endif
}

}  // namespace detail

namespace {

// Source position of a target pixel's centre, in 1/256 pixel, clamped to the picture so that the
// outer edge repeats instead of fading to black.
int samplePosition(int target, int sourceSize, int targetSize) {
    // Computes (target + 0.5) * source / target size - 0.5 in 256ths, the doubling keeping the
    // half in whole numbers. From 480 to 768 rows, row 0 gives 80 - 128 = -48, clamped to 0; row 1
    // gives 112, still source row 0; row 2 gives 272, which is row 1 and 16/256.
    const std::int64_t scaled =
        ((2 * std::int64_t{target} + 1) * sourceSize * 256) / (2 * std::int64_t{targetSize}) - 128;
    return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, (sourceSize - 1) * 256));
}

// Blends a and b by fx along the top, c and d along the bottom, then the two by fy. The weights
// total 65536, so adding 32768 before the shift rounds to nearest, and even a full 255 stays well
// inside 32 bits. Stopping at shift 16 leaves alpha 0.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t fx, std::uint32_t fy) {
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t top = ((a >> shift) & 255) * (256 - fx) + ((b >> shift) & 255) * fx;
        const std::uint32_t bottom = ((c >> shift) & 255) * (256 - fx) + ((d >> shift) & 255) * fx;
        result |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
    }
    return result;
}

void scaleRowsSmoothly(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                       int pictureHeight, const PixelRect& picture, std::uint32_t* target,
                       int targetPitch, int firstTarget, int lastTarget) {
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    for (int row = firstTarget; row <= lastTarget; ++row) {
        const int sy = samplePosition(row, pictureHeight, picture.height);
        const int y0 = sy >> 8;
        // At the bottom edge the second row would lie past the picture. Its weight is 0 there, but
        // mix still receives its pixels, so the index must stay inside the source.
        const int y1 = std::min(y0 + 1, pictureHeight - 1);
        const auto* top =
            reinterpret_cast<const std::uint32_t*>(sourceBytes + std::size_t(y0) * sourcePitch);
        const auto* bottom =
            reinterpret_cast<const std::uint32_t*>(sourceBytes + std::size_t(y1) * sourcePitch);
        auto* out = reinterpret_cast<std::uint32_t*>(targetBytes + std::size_t(row) * targetPitch);
        for (int column = 0; column < picture.width; ++column) {
            const int sx = samplePosition(column, pictureWidth, picture.width);
            const int x0 = sx >> 8;
            const int x1 = std::min(x0 + 1, pictureWidth - 1);
            out[column] = mix(top[x0], top[x1], bottom[x0], bottom[x1],
                              static_cast<std::uint32_t>(sx & 255),
                              static_cast<std::uint32_t>(sy & 255));
        }
    }
}

}  // namespace

PictureFit fitPicture(int pictureWidth, int pictureHeight, int monitorWidth, int monitorHeight) {
    // Must precede the divisions below. The zero height it returns makes scaledRows report no
    // rows, so nothing gets painted.
    if (pictureWidth <= 0 || pictureHeight <= 0 || monitorWidth <= 0 || monitorHeight <= 0)
        return {{0, 0, 0, 0}, 0, false};
    // Becomes 0 as soon as the picture is larger than the monitor in either direction, which sends
    // it to the filtered fit.
    const int factor = std::min(monitorWidth / pictureWidth, monitorHeight / pictureHeight);
    const std::int64_t emptyHeight = monitorHeight - std::int64_t{factor} * pictureHeight;
    // Only the empty height counts, not the side bars. For 640 x 480 on 1920 x 1080 the factor is
    // 2 and 120 rows are empty; 360 <= 1080, so it stays crisp. On 1366 x 768 the factor is 1 with
    // 288 empty; 864 > 768, so it is filtered.
    if (factor >= 1 && emptyHeight * 3 <= monitorHeight) {
        return {centred(pictureWidth * factor, pictureHeight * factor, monitorWidth, monitorHeight),
                factor, false};
    }
    return {aspectFit(pictureWidth, pictureHeight, monitorWidth, monitorHeight), 0, true};
}

std::size_t chooseMonitor(std::span<const PixelRect> monitors, const PixelRect& window) {
    std::size_t best = 0;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t area = overlapArea(monitors[i], window);
        // Strictly greater, so a tie keeps the earlier monitor and no overlap leaves index 0. That
        // is also the answer for an empty list, so the caller must check before indexing.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

RowSpan scaledRows(const PictureFit& fit, int pictureHeight, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, pictureHeight - 1);
    // Also catches the empty fit; the default span has last below first, which callers take as
    // nothing to do.
    if (first > last || fit.picture.height <= 0) return {};
    // Both ends inclusive: at factor 2, rows 10 to 12 become 20 to 25.
    if (!fit.smooth) return {first * fit.factor, (last + 1) * fit.factor - 1};
    // Target row t samples source position (t + 0.5) * S / T - 0.5 and mixes the rows on either
    // side of it, so source row r reaches the rows whose position lies in (r - 1, r + 1).
    const std::int64_t height = fit.picture.height;
    // The extra row at each end covers what the integer division cuts off. From 480 to 768 rows,
    // source row 10 gives 15 - 1 = 14 up to 18 + 1 = 19, a little wider than the rows 15 to 17 it
    // really touches.
    const std::int64_t from = (std::int64_t{2 * first - 1} * height) / (2 * pictureHeight) - 1;
    const std::int64_t to = (std::int64_t{2 * last + 3} * height) / (2 * pictureHeight) + 1;
    return {static_cast<int>(std::max<std::int64_t>(from, 0)),
            static_cast<int>(std::min<std::int64_t>(to, height - 1))};
}

void scalePictureRows(const std::uint32_t* source, int sourcePitch, int pictureWidth,
                      int pictureHeight, const PictureFit& fit, std::uint32_t* target,
                      int targetPitch, int first, int last) {
    const RowSpan rows = scaledRows(fit, pictureHeight, first, last);
    if (rows.first > rows.last || pictureWidth <= 0) return;
    if (fit.smooth) {
        // Takes target rows, unlike the whole-factor branch. It also reads source rows next to
        // first..last, so the whole source picture must be valid, not just the changed part.
        scaleRowsSmoothly(source, sourcePitch, pictureWidth, pictureHeight, fit.picture, target,
                          targetPitch, rows.first, rows.last);
    } else {
        // scaledRows clipped its own copies, so the source rows are clipped again here; the factor
        // loops do no bounds checks.
        first = std::max(first, 0);
        last = std::min(last, pictureHeight - 1);
        if (!detail::scaleRowsByFactorStreaming(source, sourcePitch, pictureWidth, fit.factor,
                                                target, targetPitch, first, last)) {
            detail::scaleRowsByFactorRule(source, sourcePitch, pictureWidth, fit.factor, target,
                                          targetPitch, first, last);
        }
    }
}

}  // namespace brask
