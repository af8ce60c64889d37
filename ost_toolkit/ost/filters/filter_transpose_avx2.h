#pragma once

// Included only by the filters' AVX2 units: nothing compiled without AVX2 may
// share this inline code.

// STL
#include <immintrin.h>

namespace ost::filter_detail
{

// Bytes x..x+7 of the eight rows, transposed: column c's eight rows in the
// 64-bit half c % 2 of result[c / 2].
__attribute__((target("avx2"))) inline void load_transposed_8x8_avx2(const unsigned char* const* in, int x,
                                                                     __m128i* result)
{
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[i] + x));
    const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]);
    const __m128i t1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]);
    const __m128i t3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1);
    const __m128i u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    const __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    result[0] = _mm_unpacklo_epi32(u0, u2);
    result[1] = _mm_unpackhi_epi32(u0, u2);
    result[2] = _mm_unpacklo_epi32(u1, u3);
    result[3] = _mm_unpackhi_epi32(u1, u3);
}

} // namespace ost::filter_detail
