// The end of a line: the first LF from where the line begins.
//
// Lines of a logger file are short, where the library's memchr spends more
// on its set-up than on the search. So the first 128 bytes are looked at 16
// at a time inline (SSE2 on x86-64, NEON on aarch64), the rest, and
// everything on other machines, by memchr. The 16-byte loads may read up
// to 15 bytes past the end of the search; the line reader keeps them
// readable.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TABWERK_LINE_END_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define TABWERK_LINE_END_NEON 1
#endif

namespace tabwerk {

// Bytes past end that find_line_end may read.
inline constexpr std::size_t kLineEndReadAhead = 15;

// The first LF in [p, end), or nullptr.
inline const char* find_line_end_plain(const char* p, const char* end) {
    return p < end ? static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))) : nullptr;
}

inline const char* find_line_end(const char* p, const char* end) {
#if defined(TABWERK_LINE_END_SSE2) || defined(TABWERK_LINE_END_NEON)
    const char* const inline_end = end - p > 128 ? p + 128 : end;
#if defined(TABWERK_LINE_END_SSE2)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; p < inline_end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        if (m != 0) {
            const char* q = p + std::countr_zero(m);
            return q < end ? q : nullptr;
        }
    }
#else
    const uint8x16_t lf = vdupq_n_u8('\n');
    for (; p < inline_end; p += 16) {
        const uint8x16_t eq = vceqq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)), lf);
        // Four bits a byte: each 16-bit lane narrowed by a shift of four.
        const std::uint64_t m = vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(eq), 4)), 0);
        if (m != 0) {
            const char* q = p + std::countr_zero(m) / 4;
            return q < end ? q : nullptr;
        }
    }
#endif
    if (p >= end) return nullptr;
#endif
    return find_line_end_plain(p, end);
}

}  // namespace tabwerk
