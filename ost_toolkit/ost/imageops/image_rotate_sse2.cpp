// Rotation, the SSE2 body: four destination pixels per step.

// Local
#include "ost/imageops/image_rotate.h"
#include "ost/imageops/image_rotate_kernels.h"

// SIMD
#include <emmintrin.h>

namespace ost
{
namespace rotate_kernels
{
namespace
{
using namespace detail;

// 4-byte bilinear: the four channels of one pixel as one vector.
inline void bilinear_pixel_4(const job& rotation, const frame& f, float sx, float sy, unsigned char* out)
{
    // Takes the same neighbours and weights as rotate_pixel and sums in the same order as
    // interpolate, but for all four channels at once, so the result matches the scalar path.
    const bilinear_position p = bilinear_at(rotation, f, sx, sy);
    const __m128i zero = _mm_setzero_si128();
    auto channels = [&](std::ptrdiff_t row, int col) {
        // Reads the pixel's four bytes unaligned and zero-extends each one to a 32-bit lane, so
        // channel k of the pixel lands in lane k.
        const __m128i word = _mm_cvtsi32_si128(int(load_word(rotation.source + row + std::ptrdiff_t(col) * 4)));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(word, zero), zero));
    };
    const __m128 p00 = channels(p.row0, p.col0);
    const __m128 p01 = channels(p.row1, p.col0);
    const __m128 p10 = channels(p.row0, p.col1);
    const __m128 p11 = channels(p.row1, p.col1);
    const __m128 fx = _mm_set1_ps(p.fx);
    const __m128 fy = _mm_set1_ps(p.fy);
    const __m128 gx = _mm_set1_ps(1.0f - p.fx);
    const __m128 gy = _mm_set1_ps(1.0f - p.fy);
    const __m128 left = _mm_add_ps(_mm_mul_ps(gy, p00), _mm_mul_ps(fy, p01));
    const __m128 right = _mm_add_ps(_mm_mul_ps(gy, p10), _mm_mul_ps(fy, p11));
    const __m128 value = _mm_add_ps(_mm_mul_ps(gx, left), _mm_mul_ps(fx, right));
    // Rounds with exact halves to even, like round_even. The signed 32-to-16 pack and then the
    // unsigned 16-to-8 pack clamp each lane to 0..255, as limit does.
    __m128i v = _mm_cvtps_epi32(value);
    v = _mm_packs_epi32(v, v);
    v = _mm_packus_epi16(v, v);
    const int word = _mm_cvtsi128_si32(v);
    std::memcpy(out, &word, 4);
}

// Does destination columns 0 .. vector_end-1 four at a time, then leaves the rest of the row to
// the scalar rotate_pixels.
void row_sse2(const job& rotation, const frame& f, int y, int vector_end)
{
    const row_terms row = terms_of_row(f, y);
    const int n = rotation.bytes_per_pixel;
    unsigned char* out_row = rotation.destination + std::ptrdiff_t(y) * rotation.destination_stride;

    const __m128 c = _mm_set1_ps(f.c);
    const __m128 s = _mm_set1_ps(f.s);
    const __m128 cx = _mm_set1_ps(f.cx);
    const __m128 cy = _mm_set1_ps(f.cy);
    const __m128 s_dy = _mm_set1_ps(row.s_dy);
    const __m128 c_dy = _mm_set1_ps(row.c_dy);
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 max_x = _mm_set1_ps(f.max_x);
    const __m128 max_y = _mm_set1_ps(f.max_y);
    __m128 columns = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);

    alignas(16) float xs[4];
    alignas(16) float ys[4];
    alignas(16) int xi[4];
    alignas(16) int yi[4];
    for (int x = 0; x < vector_end; x += 4, columns = _mm_add_ps(columns, four)) {
        // Keeps source_position's order of operations, (c*dx + s_dy) + cx and (c_dy - s*dx) + cy,
        // each step rounded on its own, so vector and scalar columns give the same positions.
        const __m128 dx = _mm_sub_ps(columns, cx);
        const __m128 sx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c, dx), s_dy), cx);
        const __m128 sy = _mm_add_ps(_mm_sub_ps(c_dy, _mm_mul_ps(s, dx)), cy);
        if (!rotation.bilinear) {
            // Max is taken before min, so a NaN position becomes 0, as clamp_position makes it.
            _mm_store_si128(reinterpret_cast<__m128i*>(xi), _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sx, zero), max_x)));
            _mm_store_si128(reinterpret_cast<__m128i*>(yi), _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sy, zero), max_y)));
            for (int k = 0; k < 4; ++k)
                std::memcpy(
                    out_row + std::ptrdiff_t(x + k) * n,
                    rotation.source + std::ptrdiff_t(yi[k]) * rotation.source_stride + std::ptrdiff_t(xi[k]) * n, n);
            continue;
        }
        // Bilinear positions are spilled so that each pixel goes through bilinear_at, with its
        // limits on the neighbours and its handling of values that are not finite.
        _mm_store_ps(xs, sx);
        _mm_store_ps(ys, sy);
        for (int k = 0; k < 4; ++k) {
            unsigned char* out = out_row + std::ptrdiff_t(x + k) * n;
            if (n == 4) {
                bilinear_pixel_4(rotation, f, xs[k], ys[k], out);
                continue;
            }
            const bilinear_position p = bilinear_at(rotation, f, xs[k], ys[k]);
            const unsigned char* src = rotation.source;
            for (int ch = 0; ch < n; ++ch) {
                const int p00 = src[p.row0 + std::ptrdiff_t(p.col0) * n + ch];
                const int p01 = src[p.row1 + std::ptrdiff_t(p.col0) * n + ch];
                const int p10 = src[p.row0 + std::ptrdiff_t(p.col1) * n + ch];
                const int p11 = src[p.row1 + std::ptrdiff_t(p.col1) * n + ch];
                out[ch] = static_cast<unsigned char>(
                    n == 3 ? interpolate_two_stage(p00, p01, p10, p11, p.fx, p.fy)
                           : interpolate(float(p00), float(p01), float(p10), float(p11), p.fx, p.fy));
            }
        }
    }
    // The scalar tail covers columns vector_end .. width-1. There is at least one such column for
    // any positive width.
    rotate_pixels(rotation, f, row, vector_end, rotation.width, out_row);
}
}

// Rows first_row through last_row, both included, are rotated. The frame is built once per band.
void band_sse2(const job& rotation, int first_row, int last_row)
{
    if (rotation.width <= 0 || rotation.height <= 0)
        return;
    const frame f(rotation);
    // For example, width 10 gives 4*(9/4) = 8, so columns 8 and 9 are scalar. Width 8 gives 4, and
    // width 4 or less gives 0, so the whole row is scalar.
    const int vector_end = 4 * ((rotation.width - 1) / 4);
    for (int y = first_row; y <= last_row; ++y)
        row_sse2(rotation, f, y, vector_end);
}
}
}
