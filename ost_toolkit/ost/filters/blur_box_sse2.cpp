// Box blur kernels: the scalar paths and the SSE2 bodies.

#include "ost/filters/blur_box_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <vector>

namespace ost
{
namespace filter_detail
{

// Sums the first window's leading 2 x radius positions; the loop that follows adds position start
// + radius itself.
long long box_initial_sum_64(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius)
{
    // The window's positions are split into those before 0, those after n - 1 and the in-range run
    // lo..hi. below and above count the positions outside.
    const clamped_span span =
        clamp_span(static_cast<long long>(start) - radius, static_cast<long long>(start) + radius - 1, n);
    // Outside positions repeat the end elements. Example: n = 5, start = 0 and radius = 2 cover
    // positions -2..1, so the sum is 3 x line[0] + line[1].
    long long sum = span.below * line[0] + span.above * line[static_cast<std::ptrdiff_t>(n - 1) * step];
    for (int p = span.lo; p <= span.hi; ++p)
        sum += line[static_cast<std::ptrdiff_t>(p) * step];
    return sum;
}

// Every vector caller reaches this only with a radius of at most max_vector_radius, checked before
// each vector path.
int box_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius)
{
    return static_cast<int>(box_initial_sum_64(line, step, n, start, radius));
}

namespace
{

// One line's moving average. The sum enters holding first-radius..first+radius-1, gains the
// entering element, is converted, then loses the leaving one. Positions are long long, so p * step
// cannot overflow int.
template <box_conversion how>
void box_line(const unsigned char* in, std::ptrdiff_t in_step, unsigned char* out, std::ptrdiff_t out_step, int n,
              int first, int last, int radius)
{
    const long long window = 2LL * radius + 1;
    const float factor = 1.0f / static_cast<float>(window);
    const long long end = n - 1;
    long long sum = box_initial_sum_64(in, in_step, n, first, radius);
    for (long long p = first; p <= last; ++p) {
        // The entering element is clamped to the last one at the far end.
        sum += in[std::min(p + radius, end) * in_step];
        unsigned char value;
        if (how == box_conversion::divide) {
            // Exact integer floor, since the sum is never negative. With radius 1 and sum 5: 5 / 3
            // = 1.
            value = static_cast<unsigned char>(sum / window);
        } else if (how == box_conversion::truncate) {
            // The float product is truncated toward zero: 5 x (1/3) = 1.67 gives 1.
            value = static_cast<unsigned char>(static_cast<int>(static_cast<float>(sum) * factor));
        } else {
            // _mm_cvtss_si32 rounds with the current mode, nearest-even by default, giving 2 for
            // 1.67. The result is then clamped to 0..255 like the vector packs.
            const int rounded = _mm_cvtss_si32(_mm_set_ss(static_cast<float>(sum) * factor));
            value = static_cast<unsigned char>(std::min(std::max(rounded, 0), 255));
        }
        out[p * out_step] = value;
        // The leaving element is clamped to position 0, which keeps the left-edge repeat.
        sum -= in[std::max(p - radius, 0LL) * in_step];
    }
}

} // namespace

// Turns the runtime choice into one of three template instances, so each loop's conversion test is
// a constant.
void blur_box_line(const unsigned char* in, std::ptrdiff_t in_step, unsigned char* out, std::ptrdiff_t out_step, int n,
                   int first, int last, int radius, box_conversion how)
{
    switch (how) {
    case box_conversion::round_even:
        box_line<box_conversion::round_even>(in, in_step, out, out_step, n, first, last, radius);
        break;
    case box_conversion::truncate:
        box_line<box_conversion::truncate>(in, in_step, out, out_step, n, first, last, radius);
        break;
    case box_conversion::divide:
        box_line<box_conversion::divide>(in, in_step, out, out_step, n, first, last, radius);
        break;
    }
}

// Converts a whole row with truncation; used by the SSE2 rows pass and by the AVX2 leftover rows.
void blur_box_row_scalar_bpp1(const unsigned char* src, unsigned char* dst, int width, int radius)
{
    box_line<box_conversion::truncate>(src, 1, dst, 1, width, 0, width - 1, radius);
}

// Each channel is its own line, with start offset c and a stride of pixel_bytes, so channels never
// mix.
void blur_box_rows_per_pixel(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2,
                             int pixel_bytes, box_conversion how)
{
    for (int y = y1; y <= y2; ++y)
        for (int c = 0; c < pixel_bytes; ++c)
            blur_box_line(src.row(y) + c, pixel_bytes, dst.row(y) + c, pixel_bytes, src.width, 0, src.width - 1, radius,
                          how);
}

// Each byte column is a line down the image, with elements a stride apart. The whole height feeds
// the windows, but only rows y1..y2 are written.
void blur_box_columns_scalar(const filter_plane& src, const filter_plane& dst, int radius, int bx1, int bx2, int y1,
                             int y2, box_conversion how)
{
    for (int bx = bx1; bx <= bx2; ++bx)
        blur_box_line(src.data + bx, src.stride, dst.data + bx, dst.stride, src.height, y1, y2, radius, how);
}

} // namespace filter_detail

using namespace filter_detail;

// One-byte rows have no vector body here. Every row takes the scalar path with 64-bit sums, so any
// radius works.
void blur_box_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y)
        blur_box_row_scalar_bpp1(src.row(y), dst.row(y), src.width, radius);
}

namespace
{

// Zero-extends one 4-byte pixel to four 32-bit channels. It reads through memcpy because the pixel
// need not be aligned.
inline __m128i load_pixel_sse2(const unsigned char* p)
{
    int word;
    __builtin_memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
}

// round(sum x factor), ties to even, saturated to 0..255, in the low 4 bytes.
inline int pack_pixel_sse2(__m128i sum, __m128 factor)
{
    __m128i v = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), factor));
    v = _mm_packs_epi32(v, v);
    v = _mm_packus_epi16(v, v);
    return _mm_cvtsi128_si32(v);
}

} // namespace

// Four-byte rows, one pixel per step, with the four channels' sums held in one vector.
void blur_box_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    if (radius > max_vector_radius) {
        blur_box_rows_per_pixel(src, dst, radius, y1, y2, 4, box_conversion::round_even);
        return;
    }
    const int width = src.width;
    const __m128 factor = _mm_set1_ps(1.0f / static_cast<float>(2 * radius + 1));
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* in = src.row(y);
        unsigned char* out = dst.row(y);
        // Each channel's window starts at column 0, with pixel 0 repeated on the left.
        __m128i sum =
            _mm_setr_epi32(box_initial_sum(in + 0, 4, width, 0, radius), box_initial_sum(in + 1, 4, width, 0, radius),
                           box_initial_sum(in + 2, 4, width, 0, radius), box_initial_sum(in + 3, 4, width, 0, radius));
        for (int x = 0; x < width; ++x) {
            // The entering pixel is clamped to the last pixel of the row.
            sum = _mm_add_epi32(sum, load_pixel_sse2(in + 4 * std::min(x + radius, width - 1)));
            int word = pack_pixel_sse2(sum, factor);
            __builtin_memcpy(out + 4 * x, &word, 4);
            // The leaving pixel is clamped to pixel 0; the sums then hold the next column's
            // starting window.
            sum = _mm_sub_epi32(sum, load_pixel_sse2(in + 4 * std::max(x - radius, 0)));
        }
    }
}

namespace
{

// Byte columns bx..bx+simd_bytes-1 (a multiple of 16) over rows y1..y2 on
// the SIMD path, 16 columns per vector. Row by row, with the column sums kept
// in memory, so every row is read in one sweep.
void columns_groups16_sse2(const filter_plane& src, const filter_plane& dst, int radius, int bx, int simd_bytes, int y1,
                           int y2)
{
    const int height = src.height;
    const __m128 factor = _mm_set1_ps(1.0f / static_cast<float>(2 * radius + 1));
    // Plain std::vector storage with no alignment guarantee, hence loadu and storeu on the sums
    // below.
    std::vector<int> sums(static_cast<std::size_t>(simd_bytes));
    // Starting sums at row y1, with rows above 0 counted as copies of row 0.
    for (int i = 0; i < simd_bytes; ++i)
        sums[static_cast<std::size_t>(i)] = box_initial_sum(src.data + bx + i, src.stride, height, y1, radius);
    const __m128i zero = _mm_setzero_si128();
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* add_row = src.row(std::min(y + radius, height - 1)) + bx;
        const unsigned char* sub_row = src.row(std::max(y - radius, 0)) + bx;
        unsigned char* out_row = dst.row(y) + bx;
        __m128i* s = reinterpret_cast<__m128i*>(sums.data());
        // Four 4-int sums per 16-byte group, hence s += 4.
        for (int g = 0; g < simd_bytes; g += 16, s += 4) {
            const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add_row + g));
            // Zero-unpacking widens bytes 0-7 and 8-15 to 16 bits, then to 32. So s0..s3 hold
            // columns 0-3, 4-7, 8-11 and 12-15.
            __m128i lo = _mm_unpacklo_epi8(add, zero);
            __m128i hi = _mm_unpackhi_epi8(add, zero);
            __m128i s0 = _mm_add_epi32(_mm_loadu_si128(s), _mm_unpacklo_epi16(lo, zero));
            __m128i s1 = _mm_add_epi32(_mm_loadu_si128(s + 1), _mm_unpackhi_epi16(lo, zero));
            __m128i s2 = _mm_add_epi32(_mm_loadu_si128(s + 2), _mm_unpacklo_epi16(hi, zero));
            __m128i s3 = _mm_add_epi32(_mm_loadu_si128(s + 3), _mm_unpackhi_epi16(hi, zero));
            __m128i r0 = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s0), factor));
            __m128i r1 = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s1), factor));
            __m128i r2 = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s2), factor));
            __m128i r3 = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s3), factor));
            // SSE2 packs across the whole register, so the bytes come out in column order and no
            // permute is needed, unlike the AVX2 body.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_row + g),
                             _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
            // The sums are stored as the next row's starting window, after the output is written.
            const __m128i sub = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub_row + g));
            lo = _mm_unpacklo_epi8(sub, zero);
            hi = _mm_unpackhi_epi8(sub, zero);
            _mm_storeu_si128(s, _mm_sub_epi32(s0, _mm_unpacklo_epi16(lo, zero)));
            _mm_storeu_si128(s + 1, _mm_sub_epi32(s1, _mm_unpackhi_epi16(lo, zero)));
            _mm_storeu_si128(s + 2, _mm_sub_epi32(s2, _mm_unpacklo_epi16(hi, zero)));
            _mm_storeu_si128(s + 3, _mm_sub_epi32(s3, _mm_unpackhi_epi16(hi, zero)));
        }
    }
}

// Byte columns bx1..bx2; the first `simd_bytes` of them (a multiple of 16) on the SIMD path.
void columns_sse2(const filter_plane& src, const filter_plane& dst, int radius, int bx1, int bx2, int simd_bytes,
                  int y1, int y2, bool integer_path)
{
    // Wide radii keep the vector columns on round_even through the 64-bit scalar path.
    if (simd_bytes > 0 && radius > max_vector_radius)
        blur_box_columns_scalar(src, dst, radius, bx1, bx1 + simd_bytes - 1, y1, y2, box_conversion::round_even);
    else if (simd_bytes > 0)
        columns_groups16_sse2(src, dst, radius, bx1, simd_bytes, y1, y2);
    // Leftover byte columns use division for four-byte images and truncation for one-byte ones.
    if (bx1 + simd_bytes <= bx2)
        blur_box_columns_scalar(src, dst, radius, bx1 + simd_bytes, bx2, y1, y2,
                                integer_path ? box_conversion::divide : box_conversion::truncate);
}

} // namespace

void blur_box_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2)
{
    const int n = x2 - x1 + 1;
    // Example: x1 = 10 and x2 = 49 are 40 columns. Columns 10..41 take the vector path and 42..49
    // take the scalar path.
    columns_sse2(src, dst, radius, x1, x2, 16 * (n / 16), y1, y2, false);
}

void blur_box_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2)
{
    // Example: a 20-pixel band gives 64 vector bytes for pixels x1..x1+15, and the last 4 pixels'
    // 16 bytes go to the divide path.
    const int n = x2 - x1 + 1;
    // groups of 4 pixels over the first 16 x floor(n/16) pixel columns
    columns_sse2(src, dst, radius, 4 * x1, 4 * x2 + 3, 4 * 16 * (n / 16), y1, y2, true);
}

} // namespace ost
