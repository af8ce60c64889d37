// Blur of transparent neighbours: the AVX2 bodies. Only functions marked
// target("avx2") use AVX2; nothing inline or templated is shared.

#include "ost/filters/blur_transparent_adjacent_kernels.h"

#include <immintrin.h>
#include <cstdint>

namespace ost
{

using namespace filter_detail;

// The one-byte members have no vector code: both instruction sets share it.
void blur_transparent_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    // Passes the band straight to the SSE2 body, so for one-byte images the AVX2 choice gives byte
    // for byte the same result.
    blur_transparent_rows_bpp1_sse2(src, dst, radius, y1, y2);
}

void blur_transparent_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2)
{
    blur_transparent_columns_bpp1_sse2(src, dst, radius, x1, x2, y1, y2);
}

namespace
{

// Vector form of the rounded alpha: the sum minus middle, scaled by l, limited to 0..255 and then
// converted under the current rounding mode (round to even by default). The result moves to the
// top byte of each lane. Example with radius 1: middle 382 and l = 255/383, so a sum of 510 gives
// 85.2, which becomes 85.
__attribute__((target("avx2"))) inline __m256i new_alpha_avx2(__m256i sum, __m256i middle, __m256 factor)
{
    __m256 value = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(sum, middle)), factor);
    value = _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_slli_epi32(_mm256_cvtps_epi32(value), 24);
}

// Rows y..y+7 over the whole width, one row per vector element.
__attribute__((target("avx2"))) void rows_group8_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                           int y, const blur_transparent_constants& c)
{
    const int width = src.width;
    const unsigned char* in[8];
    unsigned char* out[8];
    // Each of the eight lanes keeps the sliding sum of alpha bytes (offset 3 of each four-byte
    // pixel) for its own row. An int lane is enough because the callers send radii up to
    // max_vector_radius only.
    alignas(32) int initial[8];
    for (int i = 0; i < 8; ++i) {
        in[i] = src.row(y + i);
        out[i] = dst.row(y + i);
        initial[i] = alpha_initial_sum(in[i] + 3, 4, width, 0, radius);
    }
    __m256i sum = _mm256_load_si256(reinterpret_cast<const __m256i*>(initial));
    const __m256i middle = _mm256_set1_epi32(static_cast<int>(c.middle));
    const __m256 factor = _mm256_set1_ps(c.l);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) std::uint32_t result[8];
    // Each step adds the alpha entering at x + radius, writes pixel x and then drops the alpha at
    // x - radius. While writing, the sum therefore covers the window x - radius..x + radius, and
    // positions past either end repeat the edge pixel.
    for (int x = 0; x < width; ++x) {
        const int a = 4 * std::min(x + radius, width - 1) + 3;
        sum = _mm256_add_epi32(
            sum, _mm256_setr_epi32(in[0][a], in[1][a], in[2][a], in[3][a], in[4][a], in[5][a], in[6][a], in[7][a]));
        // Gathers pixel x of the eight rows into one vector through a stack array, because the
        // rows are a stride apart in memory.
        std::uint32_t words[8];
        for (int i = 0; i < 8; ++i)
            __builtin_memcpy(&words[i], in[i] + 4 * x, 4);
        const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
        // Lanes with zero alpha take the pixel unchanged, since the blend picks its second operand
        // where keep is all ones. Other lanes keep their colour bytes and get the new alpha, so
        // the row pass writes every pixel of its rows.
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_srli_epi32(pixel, 24), zero);
        const __m256i fresh = _mm256_or_si256(_mm256_and_si256(pixel, colour), new_alpha_avx2(sum, middle, factor));
        _mm256_store_si256(reinterpret_cast<__m256i*>(result), _mm256_blendv_epi8(fresh, pixel, keep));
        for (int i = 0; i < 8; ++i)
            __builtin_memcpy(out[i] + 4 * x, &result[i], 4);
        const int s = 4 * std::max(x - radius, 0) + 3;
        sum = _mm256_sub_epi32(
            sum, _mm256_setr_epi32(in[0][s], in[1][s], in[2][s], in[3][s], in[4][s], in[5][s], in[6][s], in[7][s]));
    }
}

// Pixels x..x+7 of rows y1..y2 by vector code.
__attribute__((target("avx2"))) void columns_group8_bpp4_avx2(const filter_plane& src, const filter_plane& dst,
                                                              int radius, int x, int y1, int y2,
                                                              const blur_transparent_constants& c)
{
    const int height = src.height;
    alignas(32) int initial[8];
    for (int i = 0; i < 8; ++i)
        initial[i] = alpha_initial_sum(src.data + 4 * (x + i) + 3, src.stride, height, y1, radius);
    __m256i sum = _mm256_load_si256(reinterpret_cast<const __m256i*>(initial));
    const __m256i middle = _mm256_set1_epi32(static_cast<int>(c.middle));
    const __m256 factor = _mm256_set1_ps(c.l);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    const __m256i zero = _mm256_setzero_si256();
    // Eight adjacent four-byte pixels make one unaligned 32-byte load per row, and the shift by 24
    // leaves each lane's alpha.
    for (int y = y1; y <= y2; ++y) {
        const __m256i add =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src.row(std::min(y + radius, height - 1)) + 4 * x));
        sum = _mm256_add_epi32(sum, _mm256_srli_epi32(add, 24));
        const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src.row(y) + 4 * x));
        __m256i* target = reinterpret_cast<__m256i*>(dst.row(y) + 4 * x);
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_srli_epi32(pixel, 24), zero);
        const __m256i fresh = _mm256_or_si256(_mm256_and_si256(pixel, colour), new_alpha_avx2(sum, middle, factor));
        // Where the temporary's alpha is zero, the lane rewrites what the image already holds,
        // matching the per-pixel path, which leaves such pixels untouched.
        _mm256_storeu_si256(target, _mm256_blendv_epi8(fresh, _mm256_loadu_si256(target), keep));
        const __m256i sub =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src.row(std::max(y - radius, 0)) + 4 * x));
        sum = _mm256_sub_epi32(sum, _mm256_srli_epi32(sub, 24));
    }
}

} // namespace

__attribute__((target("avx2"))) void blur_transparent_rows_bpp4_avx2(const filter_plane& src, const filter_plane& dst,
                                                                     int radius, int y1, int y2)
{
    const blur_transparent_constants c(radius);
    // groups start at y1 and every 8th row after it, up to 8 x floor(y2/8) - 8
    const int last_start = 8 * floor_div(y2, 8) - 8;
    int y = y1;
    for (; y <= last_start; y += 8)
        if (radius > max_vector_radius)
            for (int i = 0; i < 8; ++i)
                blur_transparent_row_scalar_bpp4(src, dst, radius, y + i, c, true);
        else
            rows_group8_bpp4_avx2(src, dst, radius, y, c);
    for (; y <= y2; ++y)
        blur_transparent_row_scalar_bpp4(src, dst, radius, y, c);
}

__attribute__((target("avx2"))) void blur_transparent_columns_bpp4_avx2(const filter_plane& src,
                                                                        const filter_plane& dst, int radius, int x1,
                                                                        int x2, int y1, int y2)
{
    const blur_transparent_constants c(radius);
    const int n = x2 - x1 + 1;
    // Vector columns come in whole multiples of 32, handled eight at a time. Example: 70 columns
    // give 64 vector columns in eight groups and 6 per-pixel columns.
    const int vector_columns = 32 * (n / 32);
    // For large radii those same columns go per pixel but rounded, so the split between rounding
    // and truncation stays where the vector code puts it.
    if (radius > max_vector_radius && vector_columns > 0)
        blur_transparent_columns_scalar_bpp4(src, dst, radius, x1, x1 + vector_columns - 1, y1, y2, c, true);
    else
        for (int g = 0; g < vector_columns; g += 8)
            columns_group8_bpp4_avx2(src, dst, radius, x1 + g, y1, y2, c);
    // The leftover columns, fewer than 32, always truncate.
    if (x1 + vector_columns <= x2)
        blur_transparent_columns_scalar_bpp4(src, dst, radius, x1 + vector_columns, x2, y1, y2, c);
}

} // namespace ost
