// Blur of transparent neighbours: the per-pixel paths and the SSE2 bodies.

#include "ost/blur_transparent_adjacent_kernels.h"
#include "ost/blur_box_kernels.h"

#include <emmintrin.h>
#include <cstdint>

namespace ost {

using namespace filter_detail;

// total is the largest window sum, 255 for each of the 2r+1 taps; k1 turns a sum into its mean,
// while half with k2 and middle with l map only the upper half of the range onto 0..255, middle
// being half truncated. For r = 1: total 765, k1 1/3, half 382.5, k2 about 0.667, middle 382, l =
// 255/383, about 0.666.
blur_transparent_constants::blur_transparent_constants(int radius)
    : total(510 * radius + 255),
      k1(255.0f / static_cast<float>(total)),
      half(0.5f * static_cast<float>(total)),
      k2(255.0f / (static_cast<float>(total) - half)),
      middle(static_cast<int>(0.5f * static_cast<float>(total))),
      l(255.0f / static_cast<float>(total - middle)) {}

namespace {

inline unsigned char clamp_byte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Copies four bytes through memcpy, so the pixel need not be aligned; on little-endian x86 the
// byte at offset 3 lands in the top eight bits, which the >> 24 tests read as alpha.
inline std::uint32_t load_word(const unsigned char* p) {
    std::uint32_t w;
    __builtin_memcpy(&w, p, 4);
    return w;
}

inline void store_word(unsigned char* p, std::uint32_t w) { __builtin_memcpy(p, &w, 4); }

}  // namespace

namespace filter_detail {

int alpha_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius) {
    return box_initial_sum(line, step, n, start, radius);
}

void blur_transparent_row_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int y,
                                      const blur_transparent_constants& c) {
    const int width = src.width;
    const unsigned char* in = src.row(y);
    unsigned char* out = dst.row(y);
    // Only the alpha bytes (offset 3, step 4) enter the sum; the add before each pixel completes
    // the window x-r..x+r and the subtract after it shifts the window on, with indices clamped to
    // the row ends.
    int sum = alpha_initial_sum(in + 3, 4, width, 0, radius);
    for (int x = 0; x < width; ++x) {
        sum += in[4 * std::min(x + radius, width - 1) + 3];
        std::uint32_t pixel = load_word(in + 4 * x);
        // A zero-alpha pixel is copied unchanged; any other gets alpha (sum - middle) * l,
        // truncated and clamped, e.g. r = 1 with alphas 255, 255, 0: (510 - 382) * 0.666 gives 85,
        // and a sum at or below middle gives 0.
        if (pixel >> 24) {
            const int alpha = static_cast<int>(static_cast<float>(sum - c.middle) * c.l);
            pixel = (pixel & 0x00ffffffu) | (static_cast<std::uint32_t>(clamp_byte(alpha)) << 24);
        }
        store_word(out + 4 * x, pixel);
        sum -= in[4 * std::max(x - radius, 0) + 3];
    }
}

void blur_transparent_columns_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                          int y1, int y2, const blur_transparent_constants& c) {
    const int height = src.height;
    // Same sliding sum down each column, starting at y1, but zero-alpha pixels are not written, so
    // dst keeps whatever it held there.
    for (int x = x1; x <= x2; ++x) {
        int sum = alpha_initial_sum(src.data + 4 * x + 3, src.stride, height, y1, radius);
        for (int y = y1; y <= y2; ++y) {
            sum += src.row(std::min(y + radius, height - 1))[4 * x + 3];
            const std::uint32_t pixel = load_word(src.row(y) + 4 * x);
            if (pixel >> 24) {
                const int alpha = static_cast<int>(static_cast<float>(sum - c.middle) * c.l);
                store_word(dst.row(y) + 4 * x,
                           (pixel & 0x00ffffffu) | (static_cast<std::uint32_t>(clamp_byte(alpha)) << 24));
            }
            sum -= src.row(std::max(y - radius, 0))[4 * x + 3];
        }
    }
}

}  // namespace filter_detail

void blur_transparent_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2) {
    const blur_transparent_constants c(radius);
    const int width = src.width;
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* in = src.row(y);
        unsigned char* out = dst.row(y);
        int sum = box_initial_sum(in, 1, width, 0, radius);
        for (int x = 0; x < width; ++x) {
            sum += in[std::min(x + radius, width - 1)];
            // A zero byte stays zero; any other becomes the window mean, e.g. r = 1 over 255, 255,
            // 0 gives 510 / 3 = 170.
            out[x] = in[x] == 0 ? 0 : clamp_byte(static_cast<int>(static_cast<float>(sum) * c.k1));
            sum -= in[std::max(x - radius, 0)];
        }
    }
}

void blur_transparent_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2) {
    const blur_transparent_constants c(radius);
    const int height = src.height;
    for (int x = x1; x <= x2; ++x) {
        int sum = box_initial_sum(src.data + x, src.stride, height, y1, radius);
        for (int y = y1; y <= y2; ++y) {
            sum += src.row(std::min(y + radius, height - 1))[x];
            // Zero bytes are left as dst holds them; others map the part of the sum above half
            // onto 0..255, e.g. r = 1 and sum 510 give (510 - 382.5) * 0.667 = 85.
            if (src.row(y)[x] != 0)
                dst.row(y)[x] = clamp_byte(static_cast<int>((static_cast<float>(sum) - c.half) * c.k2));
            sum -= src.row(std::max(y - radius, 0))[x];
        }
    }
}

void blur_transparent_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2) {
    // The constants are computed once for the band, then the rows are done one scalar row at a
    // time.
    const blur_transparent_constants c(radius);
    for (int y = y1; y <= y2; ++y)
        blur_transparent_row_scalar_bpp4(src, dst, radius, y, c);
}

namespace {

// Pixels x..x+3 of rows y1..y2 by vector code.
void columns_group4_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x, int y1, int y2,
                              const blur_transparent_constants& c) {
    const int height = src.height;
    // One lane for each of the pixels x..x+3, each lane holding that pixel's alpha window sum.
    __m128i sum = _mm_setr_epi32(alpha_initial_sum(src.data + 4 * x + 3, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 7, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 11, src.stride, height, y1, radius),
                                 alpha_initial_sum(src.data + 4 * x + 15, src.stride, height, y1, radius));
    const __m128i middle = _mm_set1_epi32(c.middle);
    const __m128 factor = _mm_set1_ps(c.l);
    const __m128 low = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(255.0f);
    const __m128i colour = _mm_set1_epi32(0x00ffffff);
    const __m128i zero = _mm_setzero_si128();
    for (int y = y1; y <= y2; ++y) {
        const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(std::min(y + radius, height - 1)) + 4 * x));
        // Shifting each 32-bit pixel right by 24 isolates its alpha.
        sum = _mm_add_epi32(sum, _mm_srli_epi32(add, 24));
        __m128 value = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(sum, middle)), factor);
        // Clamped in float before conversion, so the shift left by 24 puts a byte 0..255 in the
        // alpha position.
        value = _mm_min_ps(_mm_max_ps(value, low), high);
        const __m128i alpha = _mm_slli_epi32(_mm_cvtps_epi32(value), 24);
        const __m128i pixel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(y) + 4 * x));
        __m128i* target = reinterpret_cast<__m128i*>(dst.row(y) + 4 * x);
        // Lanes whose source alpha is zero are all ones in keep and get the old dst contents back,
        // as the scalar path skips those writes.
        const __m128i keep = _mm_cmpeq_epi32(_mm_srli_epi32(pixel, 24), zero);
        const __m128i fresh = _mm_or_si128(_mm_and_si128(pixel, colour), alpha);
        const __m128i old = _mm_loadu_si128(target);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, fresh)));
        const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(std::max(y - radius, 0)) + 4 * x));
        sum = _mm_sub_epi32(sum, _mm_srli_epi32(sub, 24));
    }
}

}  // namespace

void blur_transparent_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2) {
    const blur_transparent_constants c(radius);
    // The groups cover a multiple of 16 columns, four per call, and the rest go to the scalar
    // path, e.g. x1 = 0, x2 = 36: n = 37, columns 0..31 in eight groups, 32..36 scalar.
    const int n = x2 - x1 + 1;
    const int vector_columns = 16 * (n / 16);
    for (int g = 0; g < vector_columns; g += 4)
        columns_group4_bpp4_sse2(src, dst, radius, x1 + g, y1, y2, c);
    if (x1 + vector_columns <= x2)
        blur_transparent_columns_scalar_bpp4(src, dst, radius, x1 + vector_columns, x2, y1, y2, c);
}

}  // namespace ost
