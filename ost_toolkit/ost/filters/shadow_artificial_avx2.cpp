// Artificial drop shadow: the AVX2 band kernels. A band is processed as one
// run of memory when its rows follow each other without a gap: a scalar head
// up to the next 32-byte boundary, aligned 32-byte blocks with non-temporal
// loads and stores, and a scalar tail. Only target("avx2") functions use AVX2.

#include "ost/filters/shadow_artificial_kernels.h"

#include <immintrin.h>
#include <cstdint>

namespace ost
{

using namespace filter_detail;

namespace
{

// Elements (of `size` bytes) from p up to the first 32-byte boundary after p,
// at most n. An address that never reaches a boundary in whole elements
// leaves the whole run to the scalar code.
std::ptrdiff_t head_length(const unsigned char* p, std::ptrdiff_t n, int size)
{
    // Example: an address 5 past a boundary with size 1 gives (32 - 5) / 1 = 27. An address
    // already on a boundary gives 32 bytes, or 8 elements of size 4, which are done as a scalar
    // head.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    // With an address that is not a multiple of the element size, no element ever lands on a
    // boundary.
    if (address % static_cast<std::uintptr_t>(size) != 0)
        return n;
    const std::ptrdiff_t head = static_cast<std::ptrdiff_t>((32 - address % 32) / static_cast<std::uintptr_t>(size));
    return std::min(head, n);
}

// Rows with no padding between them let a whole band be handled as one run, with a single head and
// tail.
bool rows_follow(const filter_plane& plane, int pixel_bytes)
{
    return plane.stride == static_cast<std::ptrdiff_t>(plane.width) * pixel_bytes;
}

// Each 32-byte block is widened to four groups of eight floats and multiplied. The products are
// converted in the current rounding mode (round to nearest even by default), then packed with
// signed and then unsigned saturation to 0 to 255.
__attribute__((target("avx2"))) void strength_run_avx2(unsigned char* p, std::ptrdiff_t n, float strength)
{
    const std::ptrdiff_t head = head_length(p, n, 1);
    std::ptrdiff_t i = 0;
    for (; i < head; ++i)
        p[i] = shadow_strength_scalar(p[i], strength);
    const __m256 factor = _mm256_set1_ps(strength);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // The head left p + i on a 32-byte boundary, which the aligned stream load and store require.
    // If the head took the whole run, i equals n and this loop does not run.
    for (; i + 32 <= n; i += 32) {
        __m256i* block = reinterpret_cast<__m256i*>(p + i);
        const __m256i v = _mm256_stream_load_si256(block);
        const __m128i lo = _mm256_castsi256_si128(v);
        const __m128i hi = _mm256_extracti128_si256(v, 1);
        __m256i r0 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(lo)), factor));
        __m256i r1 =
            _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8))), factor));
        __m256i r2 = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(hi)), factor));
        __m256i r3 =
            _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))), factor));
        // The packs work within each 128-bit lane, which leaves the 4-byte groups in the order 0,
        // 8, 16, 24, 4, 12, 20, 28. The permute by order puts them back as 0, 4, 8 and so on up to
        // 28.
        __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
        _mm256_stream_si256(block, _mm256_permutevar8x32_epi32(out, order));
    }
    for (; i < n; ++i)
        p[i] = shadow_strength_scalar(p[i], strength);
}

// The saturating byte subtract gives the same result as the scalar max(p - cover, 0).
__attribute__((target("avx2"))) void subtract_run_avx2(unsigned char* p, const unsigned char* cover, std::ptrdiff_t n)
{
    const std::ptrdiff_t head = head_length(p, n, 1);
    std::ptrdiff_t i = 0;
    for (; i < head; ++i)
        p[i] = static_cast<unsigned char>(std::max(p[i] - cover[i], 0));
    // the mask may sit at another offset from a 32-byte boundary than the shadow
    const bool cover_aligned = reinterpret_cast<std::uintptr_t>(cover + i) % 32 == 0;
    for (; i + 32 <= n; i += 32) {
        __m256i* block = reinterpret_cast<__m256i*>(p + i);
        const __m256i* source = reinterpret_cast<const __m256i*>(cover + i);
        // The stream load needs alignment, so a mask off the boundary is read with an unaligned
        // load.
        const __m256i m =
            cover_aligned ? _mm256_stream_load_si256(const_cast<__m256i*>(source)) : _mm256_loadu_si256(source);
        _mm256_stream_si256(block, _mm256_subs_epu8(_mm256_stream_load_si256(block), m));
    }
    for (; i < n; ++i)
        p[i] = static_cast<unsigned char>(std::max(p[i] - cover[i], 0));
}

// Each pixel is a little-endian 32-bit word with blue in the low byte and alpha in the high byte.
// Blue, green and red are multiplied by alpha / 255, and the alpha becomes alpha + shade, capped
// at 255.
__attribute__((target("avx2"))) void apply_run_avx2(unsigned char* pixels, const unsigned char* shade, std::ptrdiff_t n)
{
    const std::ptrdiff_t head = head_length(pixels, n, 4);
    std::ptrdiff_t i = 0;
    for (; i < head; ++i)
        shadow_apply_scalar(pixels + 4 * i, shade[i]);
    // When the head has taken the whole run, no vector blocks are run.
    const std::ptrdiff_t blocks = head < n ? n / 32 : 0;
    const __m256 scale = _mm256_set1_ps(1.0f / 255);
    const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i byte = _mm256_set1_epi32(0xff);
    const __m256i full = _mm256_set1_epi32(255);
    for (std::ptrdiff_t b = 0; b < blocks; ++b, i += 8) {
        __m256i* block = reinterpret_cast<__m256i*>(pixels + 4 * i);
        const __m256i v = _mm256_stream_load_si256(block);
        const __m256i alpha = _mm256_srli_epi32(v, 24);
        const __m256 factor = _mm256_mul_ps(_mm256_cvtepi32_ps(alpha), scale);
        const __m256i blue = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(v, byte)), factor));
        const __m256i green = _mm256_cvtps_epi32(
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte)), factor));
        const __m256i red = _mm256_cvtps_epi32(
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte)), factor));
        // Eight shade bytes, one for each of the block's eight pixels, widened to 32-bit lanes to
        // line up with alpha.
        const __m256i s = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(shade + i)));
        const __m256i new_alpha = _mm256_min_epi32(_mm256_add_epi32(alpha, s), full);
        __m256i out =
            _mm256_or_si256(_mm256_min_epi32(blue, full), _mm256_slli_epi32(_mm256_min_epi32(green, full), 8));
        out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_min_epi32(red, full), 16));
        out = _mm256_or_si256(out, _mm256_and_si256(_mm256_slli_epi32(new_alpha, 24), alpha_mask));
        _mm256_stream_si256(block, out);
    }
    for (; i < n; ++i)
        shadow_apply_scalar(pixels + 4 * i, shade[i]);
}

} // namespace

// Streaming stores are weakly ordered; the sfence at the end orders them before any later store,
// such as the pool marking the band as done.
__attribute__((target("avx2"))) void shadow_strength_avx2(const filter_plane& shadow, float strength, int y1, int y2)
{
    // A contiguous band is one run: for example, rows 10 to 19 of width 500 make 5000 bytes.
    if (rows_follow(shadow, 1)) {
        strength_run_avx2(shadow.row(y1), static_cast<std::ptrdiff_t>(y2 - y1 + 1) * shadow.width, strength);
    } else {
        for (int y = y1; y <= y2; ++y)
            strength_run_avx2(shadow.row(y), shadow.width, strength);
    }
    _mm_sfence();
}

__attribute__((target("avx2"))) void shadow_subtract_avx2(const filter_plane& shadow, const filter_plane& mask, int y1,
                                                          int y2)
{
    // A single run needs both the shadow and the mask to have no row padding; otherwise the band
    // is done row by row.
    if (rows_follow(shadow, 1) && rows_follow(mask, 1)) {
        subtract_run_avx2(shadow.row(y1), mask.row(y1), static_cast<std::ptrdiff_t>(y2 - y1 + 1) * shadow.width);
    } else {
        for (int y = y1; y <= y2; ++y)
            subtract_run_avx2(shadow.row(y), mask.row(y), shadow.width);
    }
    _mm_sfence();
}

__attribute__((target("avx2"))) void shadow_apply_avx2(const filter_plane& view, const filter_plane& shadow, int y1,
                                                       int y2)
{
    // The image qualifies when its stride is exactly four bytes per pixel of width, and the shadow
    // when its stride is its width.
    if (rows_follow(view, 4) && rows_follow(shadow, 1)) {
        apply_run_avx2(view.row(y1), shadow.row(y1), static_cast<std::ptrdiff_t>(y2 - y1 + 1) * view.width);
    } else {
        for (int y = y1; y <= y2; ++y)
            apply_run_avx2(view.row(y), shadow.row(y), view.width);
    }
    _mm_sfence();
}

} // namespace ost
