// Rotation, the AVX2 body: eight destination pixels per step. Only the
// functions marked target("avx2") use AVX2 (and never FMA); nothing inline or
// templated here is shared with other files.

// Local
#include "ost/imageops/image_rotate.h"
#include "ost/imageops/image_rotate_kernels.h"

// SIMD
#include <immintrin.h>

// STL
#include <climits>
#include <cmath>

namespace ost
{
namespace rotate_kernels
{
namespace
{
using namespace detail;

// Holds every frame constant broadcast to eight lanes, built once per band so that the row loop
// only loads them.
struct vector_frame
{
    __m256 c, s, cx, cy, zero, minus_one, max_x, max_y, edge_x, edge_y, one, eight, abs_mask, infinity;
    __m256i zero_i, max_col, max_row, stride, byte_mask;
};

__attribute__((target("avx2"))) inline vector_frame make_vector_frame(const job& rotation, const frame& f)
{
    vector_frame v;
    v.c = _mm256_set1_ps(f.c);
    v.s = _mm256_set1_ps(f.s);
    v.cx = _mm256_set1_ps(f.cx);
    v.cy = _mm256_set1_ps(f.cy);
    v.zero = _mm256_setzero_ps();
    v.minus_one = _mm256_set1_ps(-1.0f);
    v.max_x = _mm256_set1_ps(f.max_x);
    v.max_y = _mm256_set1_ps(f.max_y);
    v.edge_x = _mm256_set1_ps(f.edge_x);
    v.edge_y = _mm256_set1_ps(f.edge_y);
    v.one = _mm256_set1_ps(1.0f);
    v.eight = _mm256_set1_ps(8.0f);
    v.abs_mask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    v.infinity = _mm256_set1_ps(INFINITY);
    v.zero_i = _mm256_setzero_si256();
    v.max_col = _mm256_set1_epi32(rotation.width - 1);
    v.max_row = _mm256_set1_epi32(rotation.height - 1);
    // Gathers index words (4-byte kinds) or bytes (1-byte kind).
    v.stride =
        _mm256_set1_epi32(int(rotation.bytes_per_pixel == 4 ? rotation.source_stride / 4 : rotation.source_stride));
    v.byte_mask = _mm256_set1_epi32(0xff);
    return v;
}

// Clamps each 32-bit lane to the range zero .. high.
__attribute__((target("avx2"))) inline __m256i limit8(__m256i value, __m256i high, __m256i zero)
{
    return _mm256_min_epi32(_mm256_max_epi32(value, zero), high);
}

// One channel of eight pixels: the same operations, in the same order, as interpolate().
__attribute__((target("avx2"))) inline __m256i interpolate8(__m256 p00, __m256 p01, __m256 p10, __m256 p11, __m256 fx,
                                                            __m256 fy, __m256 gx, __m256 gy)
{
    const __m256 left = _mm256_add_ps(_mm256_mul_ps(gy, p00), _mm256_mul_ps(fy, p01));
    const __m256 right = _mm256_add_ps(_mm256_mul_ps(gy, p10), _mm256_mul_ps(fy, p11));
    const __m256 value = _mm256_add_ps(_mm256_mul_ps(gx, left), _mm256_mul_ps(fx, right));
    // The conversion rounds to nearest, with halves to even under the default rounding mode.
    // Example: fx 0.5, fy 0, p00 10 and p10 11 give a value of 10.5, which becomes 10.
    return _mm256_cvtps_epi32(value);
}

__attribute__((target("avx2"))) inline __m256 channel_of(__m256i words, int shift, __m256i mask)
{
    // The shift and mask pick one byte per lane; shift 8 gives byte 1 of each word.
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, shift), mask));
}

__attribute__((target("avx2"))) void row_avx2(const job& rotation, const frame& f, const vector_frame& v, int y,
                                              int vector_end)
{
    // Lane k maps column x + k through the row's terms: sx = c * dx + s_dy + cx and sy = c_dy - s
    // * dx + cy, with dx measured from cx.
    const row_terms row = terms_of_row(f, y);
    const int n = rotation.bytes_per_pixel;
    unsigned char* out_row = rotation.destination + std::ptrdiff_t(y) * rotation.destination_stride;
    const __m256 s_dy = _mm256_set1_ps(row.s_dy);
    const __m256 c_dy = _mm256_set1_ps(row.c_dy);
    __m256 columns = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const int* words = reinterpret_cast<const int*>(rotation.source);

    for (int x = 0; x < vector_end; x += 8, columns = _mm256_add_ps(columns, v.eight)) {
        const __m256 dx = _mm256_sub_ps(columns, v.cx);
        const __m256 sx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(v.c, dx), s_dy), v.cx);
        const __m256 sy = _mm256_add_ps(_mm256_sub_ps(c_dy, _mm256_mul_ps(v.s, dx)), v.cy);
        unsigned char* out = out_row + std::ptrdiff_t(x) * n;
        if (!rotation.bilinear) {
            // In nearest mode, positions are clamped to the source and then rounded. The index is
            // the row times the stride plus the column, counted in words or bytes by pixel size.
            const __m256i xi = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(sx, v.zero), v.max_x));
            const __m256i yi = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(sy, v.zero), v.max_y));
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(yi, v.stride), xi);
            if (n == 4) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_i32gather_epi32(words, index, 4));
            } else {
                // One-byte pixels are read one at a time through the stored indices, so no byte
                // past a pixel is touched.
                alignas(32) int offsets[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), index);
                for (int k = 0; k < 8; ++k)
                    out[k] = rotation.source[offsets[k]];
            }
            continue;
        }
        // Only positions that are not finite are limited before the floor (as
        // in finite_position); the whole positions are limited after it.
        const __m256 px = _mm256_blendv_ps(_mm256_min_ps(_mm256_max_ps(sx, v.minus_one), v.edge_x), sx,
                                           _mm256_cmp_ps(_mm256_and_ps(sx, v.abs_mask), v.infinity, _CMP_LT_OQ));
        // Infinite lanes fail the ordered compare and are clamped to -1 or the edge. NaN lanes
        // fail it too, and since max_ps returns its second operand on NaN, they become -1.
        const __m256 py = _mm256_blendv_ps(_mm256_min_ps(_mm256_max_ps(sy, v.minus_one), v.edge_y), sy,
                                           _mm256_cmp_ps(_mm256_and_ps(sy, v.abs_mask), v.infinity, _CMP_LT_OQ));
        const __m256 floor_x = _mm256_floor_ps(px);
        const __m256 floor_y = _mm256_floor_ps(py);
        const __m256 fx = _mm256_sub_ps(px, floor_x);
        const __m256 fy = _mm256_sub_ps(py, floor_y);
        const __m256 gx = _mm256_sub_ps(v.one, fx);
        const __m256 gy = _mm256_sub_ps(v.one, fy);
        // floor_x is already whole, so truncating it after clamping is exact.
        const __m256i x0 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(floor_x, v.minus_one), v.edge_x));
        const __m256i y0 = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(floor_y, v.minus_one), v.edge_y));
        const __m256i one_i = _mm256_set1_epi32(1);
        // Both neighbours are clamped to the image, so a floor of -1 reads column 0 twice and the
        // edge pixel is repeated.
        const __m256i col0 = limit8(x0, v.max_col, v.zero_i);
        const __m256i col1 = limit8(_mm256_add_epi32(x0, one_i), v.max_col, v.zero_i);
        const __m256i row0 = _mm256_mullo_epi32(limit8(y0, v.max_row, v.zero_i), v.stride);
        const __m256i row1 = _mm256_mullo_epi32(limit8(_mm256_add_epi32(y0, one_i), v.max_row, v.zero_i), v.stride);
        const int scale = n == 4 ? 4 : 1;
        __m256i w00, w01, w10, w11;
        if (scale == 4) {
            // w01 and w11 come from the next row, and w10 and w11 from the next column, matching
            // the argument order of interpolate8.
            w00 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row0, col0), 4);
            w01 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row1, col0), 4);
            w10 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row0, col1), 4);
            w11 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row1, col1), 4);
        } else {
            // A word at each byte; its low byte is the pixel (spare bytes follow the block).
            w00 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row0, col0), 1);
            w01 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row1, col0), 1);
            w10 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row0, col1), 1);
            w11 = _mm256_i32gather_epi32(words, _mm256_add_epi32(row1, col1), 1);
        }
        if (n == 4) {
            __m256i result = v.zero_i;
            // Each of the four bytes of a word is interpolated separately, clamped to 0 .. 255 and
            // shifted back into place.
            for (int shift = 0; shift < 32; shift += 8) {
                const __m256i channel = interpolate8(
                    channel_of(w00, shift, v.byte_mask), channel_of(w01, shift, v.byte_mask),
                    channel_of(w10, shift, v.byte_mask), channel_of(w11, shift, v.byte_mask), fx, fy, gx, gy);
                result = _mm256_or_si256(result,
                                         _mm256_slli_epi32(limit8(channel, _mm256_set1_epi32(255), v.zero_i), shift));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
        } else {
            const __m256i channel =
                interpolate8(channel_of(w00, 0, v.byte_mask), channel_of(w01, 0, v.byte_mask),
                             channel_of(w10, 0, v.byte_mask), channel_of(w11, 0, v.byte_mask), fx, fy, gx, gy);
            // Unsigned saturation to 16 and then to 8 bits.
            __m256i packed = _mm256_packus_epi32(channel, channel);
            packed = _mm256_packus_epi16(packed, packed);
            // packus works within each 128-bit half, so the low four bytes of the low half hold
            // lanes 0 to 3 and those of the high half hold lanes 4 to 7.
            const int low = _mm_cvtsi128_si32(_mm256_castsi256_si128(packed));
            const int high = _mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1));
            std::memcpy(out, &low, 4);
            std::memcpy(out + 4, &high, 4);
        }
    }
    // Columns from vector_end to the end of the row go through the scalar rotate_pixels.
    rotate_pixels(rotation, f, row, vector_end, rotation.width, out_row);
}

__attribute__((target("avx2"))) void band_avx2_body(const job& rotation, int first_row, int last_row)
{
    const frame f(rotation);
    const int n = rotation.bytes_per_pixel;
    // The vector part always stops at least one column short of the width: width 16 gives 8, width
    // 17 gives 16 and width 1 gives 0.
    int vector_end = 8 * ((rotation.width - 1) / 8);
    // The 3-byte kind has no vector part; gathers take 32-bit indices; the
    // 1-byte gathers read three bytes past a neighbour.
    const long long last_index =
        (long long)(rotation.height) * (n == 4 ? rotation.source_stride / 4 : rotation.source_stride);
    // Whole positions up to the width are converted to 32-bit lanes.
    if (n == 3 || last_index >= INT_MAX || rotation.width >= (1 << 30) ||
        (n == 1 && rotation.bilinear && rotation.source_spare_bytes < 3))
        vector_end = 0;
    const vector_frame v = make_vector_frame(rotation, f);
    for (int y = first_row; y <= last_row; ++y)
        row_avx2(rotation, f, v, y, vector_end);
}
}

void band_avx2(const job& rotation, int first_row, int last_row)
{
    // An image with no pixels writes nothing and never builds a frame.
    if (rotation.width <= 0 || rotation.height <= 0)
        return;
    band_avx2_body(rotation, first_row, last_row);
}
}
}
