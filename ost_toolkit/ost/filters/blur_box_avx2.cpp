// Box blur kernels: the AVX2 bodies. Only functions marked target("avx2")
// use AVX2; nothing inline or templated here is shared with other files.

#include "ost/filters/blur_box_kernels.h"
#include "ost/filters/filter_transpose_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <vector>

namespace ost
{

using namespace filter_detail;

namespace
{

// One column step of an 8-row group, one row per vector element, reading
// single bytes (used where the window is clamped at the row's ends).
__attribute__((target("avx2"))) inline __m256i rows_column_step_avx2(const unsigned char* const* in,
                                                                     unsigned char* const* out, int x, int add, int sub,
                                                                     __m256i sum, __m256 factor)
{
    // On entry, sum holds each row's window x-radius..x+radius-1, which is 2 x radius values as
    // box_initial_sum builds it. Adding column `add` makes it the full 2 x radius + 1 window of x.
    sum = _mm256_add_epi32(sum,
                           _mm256_setr_epi32(in[0][add], in[1][add], in[2][add], in[3][add], in[4][add], in[5][add],
                                             in[6][add], in[7][add]));
    // Multiplies by 1/(2r+1) and converts with the current rounding mode, which is
    // round-to-nearest-even by default. With radius 1, a sum of 5 gives 1.667, which is stored as
    // 2.
    __m256i v = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), factor));
    // packs and packus saturate to 0..255 within each 128-bit lane. So the low 4 bytes of lane 0
    // are rows 0-3 and the low 4 bytes of lane 1 are rows 4-7.
    v = _mm256_packs_epi32(v, v);
    v = _mm256_packus_epi16(v, v);
    const unsigned int low = static_cast<unsigned int>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v)));
    const unsigned int high = static_cast<unsigned int>(_mm_cvtsi128_si32(_mm256_extracti128_si256(v, 1)));
    // Byte i of `low` goes to row i, and byte i of `high` goes to row i + 4.
    for (int i = 0; i < 4; ++i) {
        out[i][x] = static_cast<unsigned char>(low >> (8 * i));
        out[i + 4][x] = static_cast<unsigned char>(high >> (8 * i));
    }
    // Dropping column `sub` leaves the window the next x starts from. Callers pass 0 while x -
    // radius is negative, which repeats the left edge pixel.
    return _mm256_sub_epi32(sum,
                            _mm256_setr_epi32(in[0][sub], in[1][sub], in[2][sub], in[3][sub], in[4][sub], in[5][sub],
                                              in[6][sub], in[7][sub]));
}

// Eight rows y..y+7 over the whole width, one row per vector element. Where
// no window is clamped, 8 columns at a time through 8 x 8 byte transposes;
// the arithmetic per pixel is the same.
__attribute__((target("avx2"))) void rows_group8_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                           int y, float factor_value)
{
    const int width = src.width;
    const unsigned char* in[8];
    unsigned char* out[8];
    // Aligned to 32 bytes because _mm256_load_si256 below requires that alignment.
    alignas(32) int initial[8];
    for (int i = 0; i < 8; ++i) {
        in[i] = src.row(y + i);
        out[i] = dst.row(y + i);
        // Each row's window starts at column 0, so its left part is row[0] repeated.
        initial[i] = box_initial_sum(in[i], 1, width, 0, radius);
    }
    const __m256 factor = _mm256_set1_ps(factor_value);
    __m256i sum = _mm256_load_si256(reinterpret_cast<const __m256i*>(initial));
    // maps (column c, row r) at 4c + r to 4r + c within each 16-byte lane
    const __m256i transpose4 = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Left edge: columns whose window reaches before 0 are done one at a time. If width < radius
    // this loop also finishes the row, and the block loop's x >= radius test keeps blocks out.
    int x = 0;
    for (; x < width && x < radius; ++x)
        sum = rows_column_step_avx2(in, out, x, std::min(x + radius, width - 1), 0, sum, factor);
    // blocks need x - r >= 0 and x + 7 + r <= width - 1
    for (; x >= radius && x + 7 + radius <= width - 1; x += 8) {
        // Example: with width 20 and radius 2, columns 0-1 go singly, blocks start at 2 and at 10
        // (10 + 7 + 2 = 19), and columns 18-19 are left for the tail.
        __m128i add[4], sub[4];
        // The code reads add[k] as columns 2k and 2k+1 of the eight rows, eight bytes each. These
        // are the columns x+radius..x+radius+7 that enter the windows.
        load_transposed_8x8_avx2(in, x + radius, add);
        load_transposed_8x8_avx2(in, x - radius, sub);
        __m256i result[8];
        for (int c = 0; c < 8; ++c) {
            // Odd columns sit in the high 8 bytes. They are shifted down because
            // _mm256_cvtepu8_epi32 widens only the low 8 bytes into the eight rows' elements.
            const __m128i a = (c & 1) ? _mm_srli_si128(add[c / 2], 8) : add[c / 2];
            const __m128i b = (c & 1) ? _mm_srli_si128(sub[c / 2], 8) : sub[c / 2];
            // Same add, scale and subtract order as rows_column_step_avx2, so block columns and
            // single columns round alike. result[c] holds column c for rows 0-7.
            sum = _mm256_add_epi32(sum, _mm256_cvtepu8_epi32(a));
            result[c] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), factor));
            sum = _mm256_sub_epi32(sum, _mm256_cvtepu8_epi32(b));
        }
        // lane 0 rows 0-3, lane 1 rows 4-7; bytes at 4c + r for columns 0-3 and 4-7
        const __m256i q0 = _mm256_shuffle_epi8(
            _mm256_packus_epi16(_mm256_packs_epi32(result[0], result[1]), _mm256_packs_epi32(result[2], result[3])),
            transpose4);
        // q1 does the same for columns 4-7. packs and packus saturate to 0..255 before the shuffle
        // regroups the bytes by row.
        const __m256i q1 = _mm256_shuffle_epi8(
            _mm256_packus_epi16(_mm256_packs_epi32(result[4], result[5]), _mm256_packs_epi32(result[6], result[7])),
            transpose4);
        // Interleaving dwords joins each row's columns 0-3 from q0 with its columns 4-7 from q1,
        // giving 8 contiguous bytes per row.
        const __m256i rows01 = _mm256_unpacklo_epi32(q0, q1); // rows 0, 1 | rows 4, 5
        const __m256i rows23 = _mm256_unpackhi_epi32(q0, q1); // rows 2, 3 | rows 6, 7
        const __m128i r01 = _mm256_castsi256_si128(rows01), r45 = _mm256_extracti128_si256(rows01, 1);
        const __m128i r23 = _mm256_castsi256_si128(rows23), r67 = _mm256_extracti128_si256(rows23, 1);
        // 8-byte stores: each row gets exactly columns x..x+7, and nothing past the block is
        // written.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0] + x), r01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[1] + x), _mm_srli_si128(r01, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2] + x), r23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[3] + x), _mm_srli_si128(r23, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[4] + x), r45);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[5] + x), _mm_srli_si128(r45, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[6] + x), r67);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[7] + x), _mm_srli_si128(r67, 8));
    }
    // Right edge and any leftover columns, done one at a time with both window ends clamped.
    for (; x < width; ++x)
        sum = rows_column_step_avx2(in, out, x, std::min(x + radius, width - 1), std::max(x - radius, 0), sum, factor);
}

// Zero-extends 8 bytes into eight 32-bit elements; it reads exactly 8 bytes.
__attribute__((target("avx2"))) inline __m256i widen8_avx2(const unsigned char* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Byte columns bx..bx+simd_bytes-1 (a multiple of 32) over rows y1..y2 on
// the SIMD path, 32 columns per step, row by row with the sums in memory.
__attribute__((target("avx2"))) void columns_groups32_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                           int bx, int simd_bytes, int y1, int y2, int* sums)
{
    const int height = src.height;
    const __m256 factor = _mm256_set1_ps(1.0f / static_cast<float>(2 * radius + 1));
    // One scalar sum per byte column, each holding rows y1-radius..y1+radius-1 with the edge rows
    // repeated. Windows read rows outside y1..y2, but writes stay inside the band.
    for (int i = 0; i < simd_bytes; ++i)
        sums[i] = box_initial_sum(src.data + bx + i, src.stride, height, y1, radius);
    // packs and packus work inside each 128-bit lane, leaving dwords in the order r0 low, r1 low,
    // r2 low, r3 low, r0 high and so on. This permutation restores byte order 0..31.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int y = y1; y <= y2; ++y) {
        // Clamped rows repeat the first and last image rows, so the source is read outside the
        // band but never outside the image.
        const unsigned char* add_row = src.row(std::min(y + radius, height - 1)) + bx;
        const unsigned char* sub_row = src.row(std::max(y - radius, 0)) + bx;
        unsigned char* out_row = dst.row(y) + bx;
        // Each 32-column group uses four aligned 8-int vectors of sums, hence s += 4.
        __m256i* s = reinterpret_cast<__m256i*>(sums);
        for (int g = 0; g < simd_bytes; g += 32, s += 4) {
            const unsigned char* add = add_row + g;
            __m256i s0 = _mm256_add_epi32(_mm256_load_si256(s), widen8_avx2(add));
            __m256i s1 = _mm256_add_epi32(_mm256_load_si256(s + 1), widen8_avx2(add + 8));
            __m256i s2 = _mm256_add_epi32(_mm256_load_si256(s + 2), widen8_avx2(add + 16));
            __m256i s3 = _mm256_add_epi32(_mm256_load_si256(s + 3), widen8_avx2(add + 24));
            // Scaling and saturation match rows_column_step_avx2: round to nearest even, then
            // clamp to 0..255.
            __m256i r0 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s0), factor));
            __m256i r1 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s1), factor));
            __m256i r2 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s2), factor));
            __m256i r3 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s3), factor));
            __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
            // Unaligned store, because out_row + g has no alignment guarantee.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_row + g), _mm256_permutevar8x32_epi32(out, order));
            const unsigned char* sub = sub_row + g;
            // Sums are stored back only after the row is written, already advanced to the next
            // row's window.
            _mm256_store_si256(s, _mm256_sub_epi32(s0, widen8_avx2(sub)));
            _mm256_store_si256(s + 1, _mm256_sub_epi32(s1, widen8_avx2(sub + 8)));
            _mm256_store_si256(s + 2, _mm256_sub_epi32(s2, widen8_avx2(sub + 16)));
            _mm256_store_si256(s + 3, _mm256_sub_epi32(s3, widen8_avx2(sub + 24)));
        }
    }
}

// Splits a band into two parts. Byte columns bx1..bx1+simd_bytes-1 take the vector or wide-radius
// path, and the rest take the scalar path. simd_bytes must be a multiple of 32.
__attribute__((target("avx2"))) void columns_avx2(const filter_plane& src, const filter_plane& dst, int radius, int bx1,
                                                  int bx2, int simd_bytes, int y1, int y2, bool integer_path)
{
    // Above max_vector_radius, the vector columns go to the 64-bit scalar path, which still rounds
    // to nearest even like the vector code.
    if (simd_bytes > 0 && radius > max_vector_radius) {
        blur_box_columns_scalar(src, dst, radius, bx1, bx1 + simd_bytes - 1, y1, y2, box_conversion::round_even);
    } else if (simd_bytes > 0) {
        // 32-byte aligned sums for the band's vector columns
        std::vector<int> storage(static_cast<std::size_t>(simd_bytes) + 8);
        int* sums = storage.data();
        // Stepping up at most 7 ints reaches a 32-byte boundary from any int-aligned address,
        // which is why 8 spare ints are allocated.
        while (reinterpret_cast<std::uintptr_t>(sums) % 32 != 0)
            ++sums;
        columns_groups32_avx2(src, dst, radius, bx1, simd_bytes, y1, y2, sums);
    }
    // Leftover columns: bytes of four-byte images use exact division, and one-byte images truncate
    // the float product. With radius 1 and sum 5, both give 1 where the vector path gives 2.
    if (bx1 + simd_bytes <= bx2)
        blur_box_columns_scalar(src, dst, radius, bx1 + simd_bytes, bx2, y1, y2,
                                integer_path ? box_conversion::divide : box_conversion::truncate);
}

} // namespace

// Rows of a one-byte image in groups of 8 starting at y1; the rows after the last full group are
// done singly.
__attribute__((target("avx2"))) void blur_box_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst,
                                                             int radius, int y1, int y2)
{
    // groups start at y1 and every 8th row after it, up to 8 x floor((y2-7)/8)
    const int last_start = 8 * floor_div(y2 - 7, 8);
    // Example: y1 = 0 and y2 = 15 give last_start 8, so groups start at 0 and 8. y2 = 3 gives a
    // negative last_start and no group. Every group ends at or before y2.
    int y = y1;
    // Above max_vector_radius, the groups go to the 64-bit per-pixel path with round_even.
    if (radius > max_vector_radius) {
        for (; y <= last_start; y += 8)
            blur_box_rows_per_pixel(src, dst, radius, y, y + 7, 1, box_conversion::round_even);
    } else {
        const float factor = 1.0f / static_cast<float>(2 * radius + 1);
        for (; y <= last_start; y += 8)
            rows_group8_bpp1_avx2(src, dst, radius, y, factor);
    }
    // Leftover rows use the scalar row path, which truncates the float product instead of rounding
    // it.
    for (; y <= y2; ++y)
        blur_box_row_scalar_bpp1(src.row(y), dst.row(y), src.width, radius);
}

namespace
{

// Widens two 4-byte pixels to 32-bit channels: first's four go in the low lane and second's in the
// high lane. This is the layout of the sums in rows_pair_bpp4_avx2.
__attribute__((target("avx2"))) inline __m256i load_pixel_pair_avx2(const unsigned char* first,
                                                                    const unsigned char* second)
{
    int a, b;
    __builtin_memcpy(&a, first, 4);
    __builtin_memcpy(&b, second, 4);
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)));
}

// Rows y and y+1 at once, one row per 128-bit lane; the same arithmetic as
// the SSE2 body (one pixel's four channels rounded together).
__attribute__((target("avx2"))) void rows_pair_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                         int y)
{
    const int width = src.width;
    const unsigned char* in0 = src.row(y);
    const unsigned char* in1 = src.row(y + 1);
    unsigned char* out0 = dst.row(y);
    unsigned char* out1 = dst.row(y + 1);
    // Lanes 0-3 hold row y's four channel windows and lanes 4-7 hold row y+1's, each starting at
    // column 0.
    __m256i sum =
        _mm256_setr_epi32(box_initial_sum(in0 + 0, 4, width, 0, radius), box_initial_sum(in0 + 1, 4, width, 0, radius),
                          box_initial_sum(in0 + 2, 4, width, 0, radius), box_initial_sum(in0 + 3, 4, width, 0, radius),
                          box_initial_sum(in1 + 0, 4, width, 0, radius), box_initial_sum(in1 + 1, 4, width, 0, radius),
                          box_initial_sum(in1 + 2, 4, width, 0, radius), box_initial_sum(in1 + 3, 4, width, 0, radius));
    const __m256 factor = _mm256_set1_ps(1.0f / static_cast<float>(2 * radius + 1));
    for (int x = 0; x < width; ++x) {
        // Byte offset of the entering pixel, clamped to the last pixel at the right edge.
        const int a = 4 * std::min(x + radius, width - 1);
        sum = _mm256_add_epi32(sum, load_pixel_pair_avx2(in0 + a, in1 + a));
        __m256i v = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), factor));
        v = _mm256_packs_epi32(v, v);
        v = _mm256_packus_epi16(v, v);
        // After packs and packus, each lane's low 4 bytes are one pixel: lane 0 is row y and lane
        // 1 is row y+1.
        const int first = _mm_cvtsi128_si32(_mm256_castsi256_si128(v));
        const int second = _mm_cvtsi128_si32(_mm256_extracti128_si256(v, 1));
        __builtin_memcpy(out0 + 4 * x, &first, 4);
        __builtin_memcpy(out1 + 4 * x, &second, 4);
        // The leaving pixel is clamped to pixel 0 at the left edge.
        const int s = 4 * std::max(x - radius, 0);
        sum = _mm256_sub_epi32(sum, load_pixel_pair_avx2(in0 + s, in1 + s));
    }
}

} // namespace

// Rows of a four-byte image two at a time. An odd last row goes through the SSE2 body, whose
// per-pixel arithmetic is the same.
__attribute__((target("avx2"))) void blur_box_rows_bpp4_avx2(const filter_plane& src, const filter_plane& dst,
                                                             int radius, int y1, int y2)
{
    // Wide radii go through the 64-bit per-channel path.
    if (radius > max_vector_radius) {
        blur_box_rows_per_pixel(src, dst, radius, y1, y2, 4, box_conversion::round_even);
        return;
    }
    int y = y1;
    for (; y + 1 <= y2; y += 2)
        rows_pair_bpp4_avx2(src, dst, radius, y);
    if (y <= y2)
        blur_box_rows_bpp4_sse2(src, dst, radius, y, y);
}

// Example: x1 = 0 and x2 = 99 give 96 columns on the vector path, and columns 96..99 on the scalar
// path with truncation.
__attribute__((target("avx2"))) void blur_box_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst,
                                                                int radius, int x1, int x2, int y1, int y2)
{
    const int n = x2 - x1 + 1;
    columns_avx2(src, dst, radius, x1, x2, 32 * (n / 32), y1, y2, false);
}

__attribute__((target("avx2"))) void blur_box_columns_bpp4_avx2(const filter_plane& src, const filter_plane& dst,
                                                                int radius, int x1, int x2, int y1, int y2)
{
    // Works in bytes: pixel columns x1..x2 are bytes 4x1..4x2+3. Example: x1 = 0 and x2 = 99 give
    // 384 vector bytes (pixels 0..95), and bytes 384..399 go to the divide path.
    const int n = x2 - x1 + 1;
    // groups of 8 pixels over the first 32 x floor(n/32) pixel columns
    columns_avx2(src, dst, radius, 4 * x1, 4 * x2 + 3, 4 * 32 * (n / 32), y1, y2, true);
}

} // namespace ost
