// Blur of transparent neighbours: the per-pixel paths and the SSE2 bodies.

#include "ost/filters/blur_transparent_adjacent_kernels.h"
#include "ost/filters/blur_box_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace ost
{

using namespace filter_detail;

// total is 255 x (2r+1), the largest window sum. Example with radius 1: total 765, k1 = 1/3, half
// 382.5, k2 about 0.667, middle 382 (382.5 truncated) and l = 255/383.
blur_transparent_constants::blur_transparent_constants(int radius)
    : total(510LL * radius + 255), k1(255.0f / static_cast<float>(total)), half(0.5f * static_cast<float>(total)),
      k2(255.0f / (static_cast<float>(total) - half)), middle(static_cast<long long>(0.5f * static_cast<float>(total))),
      l(255.0f / static_cast<float>(total - middle))
{}

namespace
{

// Limits an already truncated value to a byte. Negative values come from sums below middle or
// half.
inline unsigned char clamp_byte(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline std::uint32_t load_word(const unsigned char* p)
{
    std::uint32_t w;
    __builtin_memcpy(&w, p, 4);
    return w;
}

inline void store_word(unsigned char* p, std::uint32_t w)
{
    __builtin_memcpy(p, &w, 4);
}

// The new alpha of a window sum: truncated per pixel, or limited and rounded
// to even as the vector code does.
inline std::uint32_t new_alpha(long long sum, const blur_transparent_constants& c, bool rounded)
{
    // Maps sums from middle up to total onto 0..255, so a window at most about half opaque gives
    // zero. Example with radius 1 and alphas 255, 255 and 0: the sum is 510, and (510 - 382) x
    // 255/383 = 85.2.
    const float value = static_cast<float>(sum - c.middle) * c.l;
    // The rounded form limits first and then converts with the SSE conversion, which rounds to
    // even by default. The plain form truncates toward zero and then limits, so 85.6 gives 86 in
    // the rounded form and 85 in the plain one.
    if (rounded)
        return static_cast<std::uint32_t>(_mm_cvtss_si32(_mm_set_ss(std::min(std::max(value, 0.0f), 255.0f))));
    return clamp_byte(static_cast<int>(value));
}

} // namespace

namespace filter_detail
{

int alpha_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius)
{
    return box_initial_sum(line, step, n, start, radius);
}

void blur_transparent_row_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int y,
                                      const blur_transparent_constants& c, bool rounded)
{
    // Positions and the sum are 64-bit, so x + radius and the window sum stay exact for any int
    // radius.
    const long long end = src.width - 1;
    const unsigned char* in = src.row(y);
    unsigned char* out = dst.row(y);
    long long sum = box_initial_sum_64(in + 3, 4, src.width, 0, radius);
    for (long long x = 0; x <= end; ++x) {
        sum += in[4 * std::min(x + radius, end) + 3];
        // Byte 3 is the top byte of the little-endian word, so pixel >> 24 is the alpha.
        // Zero-alpha pixels are copied unchanged, and the others keep their colour and take the
        // new alpha.
        std::uint32_t pixel = load_word(in + 4 * x);
        if (pixel >> 24)
            pixel = (pixel & 0x00ffffffu) | (new_alpha(sum, c, rounded) << 24);
        store_word(out + 4 * x, pixel);
        // Removing the alpha at x - radius after the write leaves the window that the next x needs
        // before its own alpha enters.
        sum -= in[4 * std::max(x - radius, 0LL) + 3];
    }
}

void blur_transparent_columns_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                          int y1, int y2, const blur_transparent_constants& c, bool rounded)
{
    const long long end = src.height - 1;
    for (int x = x1; x <= x2; ++x) {
        long long sum = box_initial_sum_64(src.data + 4 * x + 3, src.stride, src.height, y1, radius);
        for (long long y = y1; y <= y2; ++y) {
            sum += src.row(int(std::min(y + radius, end)))[4 * x + 3];
            const std::uint32_t pixel = load_word(src.row(int(y)) + 4 * x);
            // Pixels whose alpha is zero in the temporary are not written, so the image keeps its
            // own value there.
            if (pixel >> 24)
                store_word(dst.row(int(y)) + 4 * x, (pixel & 0x00ffffffu) | (new_alpha(sum, c, rounded) << 24));
            sum -= src.row(int(std::max(y - radius, 0LL)))[4 * x + 3];
        }
    }
}

} // namespace filter_detail

void blur_transparent_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    const blur_transparent_constants c(radius);
    const long long end = src.width - 1;
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* in = src.row(y);
        unsigned char* out = dst.row(y);
        long long sum = box_initial_sum_64(in, 1, src.width, 0, radius);
        for (long long x = 0; x <= end; ++x) {
            sum += in[std::min(x + radius, end)];
            // Non-zero bytes take the truncated window mean, since sum x 255/total equals
            // sum/(2r+1). Example with radius 1 and bytes 0, 90 and 180: the sum is 270, giving
            // 90. Zero bytes stay zero.
            out[x] = in[x] == 0 ? 0 : clamp_byte(static_cast<int>(static_cast<float>(sum) * c.k1));
            sum -= in[std::max(x - radius, 0LL)];
        }
    }
}

void blur_transparent_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2)
{
    const blur_transparent_constants c(radius);
    const long long end = src.height - 1;
    for (int x = x1; x <= x2; ++x) {
        long long sum = box_initial_sum_64(src.data + x, src.stride, src.height, y1, radius);
        for (long long y = y1; y <= y2; ++y) {
            sum += src.row(int(std::min(y + radius, end)))[x];
            if (src.row(int(y))[x] != 0)
                dst.row(int(y))[x] = clamp_byte(static_cast<int>((static_cast<float>(sum) - c.half) * c.k2));
            sum -= src.row(int(std::max(y - radius, 0LL)))[x];
        }
    }
}

// Every row goes per pixel with truncation, as this body has no vector row path.
void blur_transparent_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    const blur_transparent_constants c(radius);
    for (int y = y1; y <= y2; ++y)
        blur_transparent_row_scalar_bpp4(src, dst, radius, y, c);
}

namespace
{

// Pixels x..x+3 of rows y1..y2 by vector code.
void columns_group4_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x, int y1, int y2,
                              const blur_transparent_constants& c)
{
    const int height = src.height;
    // One int lane per column, reading the alphas at offsets 3, 7, 11 and 15 of the 16 bytes that
    // hold pixels x..x+3.
    __m128i sum = _mm_setr_epi32(alpha_initial_sum(src.data + 4 * x + 3, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 7, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 11, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 15, src.stride, height, y1, radius));
    const __m128i middle = _mm_set1_epi32(static_cast<int>(c.middle));
    const __m128 factor = _mm_set1_ps(c.l);
    const __m128 low = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(255.0f);
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    const __m128i zero = _mm_setzero_si128();
    for (int y = y1; y <= y2; ++y) {
        const __m128i add =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(std::min(y + radius, height - 1)) + 4 * x));
        sum = _mm_add_epi32(sum, _mm_srli_epi32(add, 24));
        __m128 value = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(sum, middle)), factor);
        value = _mm_min_ps(_mm_max_ps(value, low), high);
        const __m128i alpha = _mm_slli_epi32(_mm_cvtps_epi32(value), 24);
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(y) + 4 * x));
        __m128i* target = reinterpret_cast<__m128i*>(dst.row(y) + 4 * x);
        const __m128i keep = _mm_cmpeq_epi32(_mm_srli_epi32(pixel, 24), zero);
        const __m128i fresh = _mm_or_si128(_mm_and_si128(pixel, colour), alpha);
        const __m128i old = _mm_loadu_si128(target);
        // SSE2 has no byte blend, so the mask selects through and/andnot: the old image value
        // where the temporary alpha is zero, and the fresh pixel elsewhere.
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, fresh)));
        const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(std::max(y - radius, 0)) + 4 * x));
        sum = _mm_sub_epi32(sum, _mm_srli_epi32(sub, 24));
    }
}

} // namespace

void blur_transparent_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2)
{
    const blur_transparent_constants c(radius);
    const int n = x2 - x1 + 1;
    // Vector columns come in whole multiples of 16, handled four at a time. Example: 70 columns
    // give 64 vector columns in 16 groups and 6 per-pixel columns.
    const int vector_columns = 16 * (n / 16);
    // Above max_vector_radius, where int sums no longer hold total, those columns go per pixel
    // with 64-bit sums but still rounded, as the vector code would.
    if (radius > max_vector_radius && vector_columns > 0)
        blur_transparent_columns_scalar_bpp4(src, dst, radius, x1, x1 + vector_columns - 1, y1, y2, c, true);
    else
        for (int g = 0; g < vector_columns; g += 4)
            columns_group4_bpp4_sse2(src, dst, radius, x1 + g, y1, y2, c);
    // The leftover columns, fewer than 16, truncate.
    if (x1 + vector_columns <= x2)
        blur_transparent_columns_scalar_bpp4(src, dst, radius, x1 + vector_columns, x2, y1, y2, c);
}

} // namespace ost
