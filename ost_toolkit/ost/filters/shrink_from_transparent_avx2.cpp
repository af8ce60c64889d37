// Shrink from transparent: the AVX2 bodies, 8 rows or 8 columns at once.
// Only functions marked target("avx2") use AVX2.

#include "ost/filters/shrink_from_transparent_kernels.h"
#include "ost/filters/filter_transpose_avx2.h"

#include <immintrin.h>

#include <cstdint>
#include <vector>

namespace ost
{

using namespace filter_detail;

namespace
{

// One column step of an 8-row group, reading single bytes.
__attribute__((target("avx2"))) inline __m256i
rows_column_step_avx2(const unsigned char* const* in, unsigned char* const* out, int x, int add, int sub, __m256i zeros)
{
    // Keeps one zero count per row lane for a window that slides right. The zero test at column
    // add joins the count, the pixel is marked 255 only when the count is 0, and the test at
    // column sub then leaves the count for the next x. Doing add, test, sub in that order makes
    // the window for x run from x - radius to x + radius.
    const __m256i zero = _mm256_setzero_si256();
    // cmpeq gives -1 for a zero pixel: subtracting it counts the zero
    zeros = _mm256_sub_epi32(zeros,
                             _mm256_cmpeq_epi32(_mm256_setr_epi32(in[0][add], in[1][add], in[2][add], in[3][add],
                                                                  in[4][add], in[5][add], in[6][add], in[7][add]),
                                                zero));
    // movemask on the float view takes the sign bit of each 32-bit lane, so bit i is set when row
    // i's count is 0.
    const int clear = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(zeros, zero)));
    for (int i = 0; i < 8; ++i)
        out[i][x] = (clear >> i) & 1 ? 255 : 0;
    return _mm256_add_epi32(zeros,
                            _mm256_cmpeq_epi32(_mm256_setr_epi32(in[0][sub], in[1][sub], in[2][sub], in[3][sub],
                                                                 in[4][sub], in[5][sub], in[6][sub], in[7][sub]),
                                               zero));
}

// Rows y..y+7 over the whole width, one row per vector element; where no
// window is clamped, 8 columns at a time through 8 x 8 byte transposes.
__attribute__((target("avx2"))) void rows_group8_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                      int y)
{
    const int width = src.width;
    const unsigned char* in[8];
    unsigned char* out[8];
    // The eight starting counts, one per row, are aligned to 32 bytes because they are read back
    // with the aligned 256-bit load.
    alignas(32) int initial[8];
    for (int i = 0; i < 8; ++i) {
        in[i] = src.row(y + i);
        out[i] = dst.row(y + i);
        initial[i] = zero_initial_count(in[i], 1, width, 0, radius);
    }
    __m256i zeros = _mm256_load_si256(reinterpret_cast<const __m256i*>(initial));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i transpose4 = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int x = 0;
    // At the left edge the window start is clamped, so the leaving column is always 0; x < width
    // also ends this loop on images no wider than the radius.
    for (; x < width && x < radius; ++x)
        zeros = rows_column_step_avx2(in, out, x, std::min(x + radius, width - 1), 0, zeros);
    // The vector path needs x - radius >= 0 and x + 7 + radius <= width - 1, so none of the 8
    // columns has a clamped window end.
    for (; x >= radius && x + 7 + radius <= width - 1; x += 8) {
        __m128i add[4], sub[4];
        load_transposed_8x8_avx2(in, x + radius, add);
        load_transposed_8x8_avx2(in, x - radius, sub);
        __m256i marks[8]; // -1 where the window holds no zero
        for (int c = 0; c < 8; ++c) {
            // The 8 row bytes of column c are taken from half c & 1 of add[c / 2] and sub[c / 2],
            // then widened to one 32-bit lane per row.
            const __m128i a = (c & 1) ? _mm_srli_si128(add[c / 2], 8) : add[c / 2];
            const __m128i b = (c & 1) ? _mm_srli_si128(sub[c / 2], 8) : sub[c / 2];
            zeros = _mm256_sub_epi32(zeros, _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(a), zero));
            marks[c] = _mm256_cmpeq_epi32(zeros, zero);
            zeros = _mm256_add_epi32(zeros, _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(b), zero));
        }
        // Signed packing keeps -1 as 0xFF and 0 as 0. The low 128-bit half carries rows 0 to 3 and
        // the high half rows 4 to 7, and the shuffle regroups each half so that every row's four
        // column marks lie in one 32-bit word; q0 holds columns 0 to 3 and q1 columns 4 to 7.
        const __m256i q0 = _mm256_shuffle_epi8(
            _mm256_packs_epi16(_mm256_packs_epi32(marks[0], marks[1]), _mm256_packs_epi32(marks[2], marks[3])),
            transpose4);
        const __m256i q1 = _mm256_shuffle_epi8(
            _mm256_packs_epi16(_mm256_packs_epi32(marks[4], marks[5]), _mm256_packs_epi32(marks[6], marks[7])),
            transpose4);
        const __m256i rows01 = _mm256_unpacklo_epi32(q0, q1); // rows 0, 1 | rows 4, 5
        const __m256i rows23 = _mm256_unpackhi_epi32(q0, q1); // rows 2, 3 | rows 6, 7
        const __m128i r01 = _mm256_castsi256_si128(rows01), r45 = _mm256_extracti128_si256(rows01, 1);
        const __m128i r23 = _mm256_castsi256_si128(rows23), r67 = _mm256_extracti128_si256(rows23, 1);
        // Each 64-bit store writes one row's 8 marks at columns x to x + 7.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0] + x), r01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[1] + x), _mm_srli_si128(r01, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2] + x), r23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[3] + x), _mm_srli_si128(r23, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[4] + x), r45);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[5] + x), _mm_srli_si128(r45, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[6] + x), r67);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[7] + x), _mm_srli_si128(r67, 8));
    }
    // The right edge and any leftover columns, with both window ends clamped.
    for (; x < width; ++x)
        zeros = rows_column_step_avx2(in, out, x, std::min(x + radius, width - 1), std::max(x - radius, 0), zeros);
}

__attribute__((target("avx2"))) inline __m256i zero_marks8_avx2(const unsigned char* p)
{
    return _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                              _mm256_setzero_si256());
}

// Columns x..x+grouped-1 (a multiple of 8), 8 adjacent columns per vector,
// swept row by row with the zero counts kept in memory.
__attribute__((target("avx2"))) void columns_groups8_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                          int x, int grouped, int y1, int y2, int* counts)
{
    // Each column's count starts with the window y1 - radius to y1 + radius - 1; counts must be
    // 32-byte aligned and hold grouped entries.
    const int height = src.height;
    for (int i = 0; i < grouped; ++i)
        counts[i] = zero_initial_count(src.data + x + i, src.stride, height, y1, radius);
    const __m256i zero = _mm256_setzero_si256();
    for (int y = y1; y <= y2; ++y) {
        // Clamped row indices repeat the top and bottom rows beyond the image edges.
        const unsigned char* add_row = src.row(std::min(y + radius, height - 1)) + x;
        const unsigned char* sub_row = src.row(std::max(y - radius, 0)) + x;
        unsigned char* out = dst.row(y) + x;
        for (int g = 0; g < grouped; g += 8) {
            __m256i* count = reinterpret_cast<__m256i*>(counts + g);
            const __m256i zeros = _mm256_sub_epi32(_mm256_load_si256(count), zero_marks8_avx2(add_row + g));
            // A set bit of keep means that column's window holds no zero; every other column gets
            // 0 in dst, and dst is otherwise left as it was.
            const int keep = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(zeros, zero)));
            if (keep != 0xff)
                for (int i = 0; i < 8; ++i)
                    if (!((keep >> i) & 1))
                        out[g + i] = 0;
            // The count written back has the leaving row's zeros removed, ready for y + 1.
            _mm256_store_si256(count, _mm256_add_epi32(zeros, zero_marks8_avx2(sub_row + g)));
        }
    }
}

} // namespace

__attribute__((target("avx2"))) void shrink_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius,
                                                           int y1, int y2)
{
    radius = shrink_radius(radius, src.width);
    // Whole groups of 8 rows go to the vector path and the rest to the scalar row: for y1 = 0 and
    // y2 = 20, rows 0 to 15 are grouped and rows 16 to 20 run one by one.
    const int grouped = 8 * ((y2 - y1 + 1) / 8);
    int y = y1;
    for (; y < y1 + grouped; y += 8)
        rows_group8_avx2(src, dst, radius, y);
    for (; y <= y2; ++y)
        shrink_row_scalar(src.row(y), dst.row(y), src.width, radius);
}

__attribute__((target("avx2"))) void shrink_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst,
                                                              int radius, int x1, int x2, int y1, int y2)
{
    radius = shrink_radius(radius, src.height);
    const int grouped = 8 * ((x2 - x1 + 1) / 8);
    if (grouped > 0) {
        // Eight spare ints let counts be advanced to a 32-byte boundary inside the buffer; with
        // 4-byte ints at most 7 steps are needed.
        std::vector<int> storage(static_cast<std::size_t>(grouped) + 8);
        int* counts = storage.data();
        while (reinterpret_cast<std::uintptr_t>(counts) % 32 != 0)
            ++counts;
        columns_groups8_avx2(src, dst, radius, x1, grouped, y1, y2, counts);
    }
    // Columns past the last whole group of 8 take the scalar path.
    if (x1 + grouped <= x2)
        shrink_columns_scalar(src, dst, radius, x1 + grouped, x2, y1, y2);
}

} // namespace ost
