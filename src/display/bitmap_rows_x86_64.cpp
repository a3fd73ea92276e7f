// The x86-64 forms of the 24-bit row conversion: an SSSE3 byte shuffle and an AVX-512 byte permute,
// each compiled for its instruction set alone and run only where the processor has it.
#include <cstring>

#include <immintrin.h>

#include "display/bitmap_format.h"

namespace brask::bitmap {

namespace {

constexpr std::uint32_t opaqueAlpha = 0xFF000000u;

}  // namespace

bool vectorRowsAvailable() { return __builtin_cpu_supports("ssse3"); }

// The same with one byte shuffle per four pixels: 16 bytes are loaded for the 12 used, so the
// shuffle runs only while 6 or more pixels (18 bytes) remain and never reads past the row.
__attribute__((target("ssse3"))) void convert24DefaultRowVector(const std::uint8_t* src, Colour* dst,
                                                                std::int64_t count) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaqueAlpha));
    std::int64_t x = 0;
    for (; x + 6 <= count; x += 4, src += 12) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), alpha));
    }
    convert24DefaultRow(src, dst + x, count - x);
}

bool wideRowsAvailable() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// Sixteen pixels per step: 48 bytes spread into 64 by one byte permute that leaves the alpha
// bytes alone. Masked loads and stores keep the last step inside the row on both sides, so no
// byte past either row is read or written.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void convert24DefaultRowWide(
    const std::uint8_t* src, Colour* dst, std::int64_t count) {
    const __m512i spread = _mm512_set_epi8(
        0, 47, 46, 45, 0, 44, 43, 42, 0, 41, 40, 39, 0, 38, 37, 36, 0, 35, 34, 33, 0, 32, 31, 30,
        0, 29, 28, 27, 0, 26, 25, 24, 0, 23, 22, 21, 0, 20, 19, 18, 0, 17, 16, 15, 0, 14, 13, 12,
        0, 11, 10, 9, 0, 8, 7, 6, 0, 5, 4, 3, 0, 2, 1, 0);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(opaqueAlpha));
    constexpr __mmask64 fortyEightBytes = 0xFFFFFFFFFFFFull;
    constexpr __mmask64 colourBytes = 0x7777777777777777ull;  // the alpha bytes come from alpha
    std::int64_t x = 0;
    for (; x + 16 <= count; x += 16, src += 48) {
        const __m512i bytes = _mm512_maskz_loadu_epi8(fortyEightBytes, src);
        _mm512_storeu_si512(dst + x, _mm512_mask_permutexvar_epi8(alpha, colourBytes, spread, bytes));
    }
    const std::int64_t left = count - x;
    if (left > 0) {
        const __mmask64 loadMask = (__mmask64{1} << (left * 3)) - 1;
        const __mmask16 storeMask = static_cast<__mmask16>((1u << left) - 1);
        const __m512i bytes = _mm512_maskz_loadu_epi8(loadMask, src);
        _mm512_mask_storeu_epi32(dst + x, storeMask,
                                 _mm512_mask_permutexvar_epi8(alpha, colourBytes, spread, bytes));
    }
}

}  // namespace brask::bitmap
