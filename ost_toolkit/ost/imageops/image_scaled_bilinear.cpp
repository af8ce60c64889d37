// scaled_bilinear of image_unified: fixed-point bilinear interpolation when
// the image grows, exact area averaging in two separable passes otherwise.

// Local
#include "ost/core/assertion.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/timer.h"

// SIMD
#include <emmintrin.h>

// STL
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace ost
{
namespace
{
// Left undefined on purpose: only the four Impl types specialised below can compile the assertion
// in scaled_bilinear, and each supplies the function text that the assertion reports.
template <class Impl>
struct bilinear_name;
template <>
struct bilinear_name<image_simple<1, unsigned char>>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::scaled_bilinear(int, int) const [with Impl = ost::image_simple<1, unsigned char>]";
};
template <>
struct bilinear_name<image_simple<4, unsigned char>>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::scaled_bilinear(int, int) const [with Impl = ost::image_simple<4>]";
};
template <>
struct bilinear_name<image_freeimage>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::scaled_bilinear(int, int) const [with Impl = ost::image_freeimage]";
};
template <>
struct bilinear_name<image_crossbreed>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::scaled_bilinear(int, int) const [with Impl = ost::image_crossbreed]";
};

template <class Impl>
image_unified<Impl> result_of_size(const image_unified<Impl>&, int width, int height)
{
    return make_image_of_size<Impl>(width, height);
}
// This non-template overload is chosen over the template for image_freeimage and passes on the
// source's bytes per pixel, so the result keeps the source's pixel size.
image_unified<image_freeimage> result_of_size(const image_unified<image_freeimage>& source, int width, int height)
{
    return make_image_of_size(width, height, source.bytes_per_pixel());
}

// The intermediate w x H image of the averaging road, in the source's format.
template <class Impl>
image_unified<Impl> intermediate_of_size(const image_unified<Impl>&, int width, int height)
{
    return image_unified<Impl>(width, height, false);
}
image_unified<image_freeimage> intermediate_of_size(const image_unified<image_freeimage>& source, int width, int height)
{
    return make_image_of_size(width, height, source.bytes_per_pixel());
}

// Positions and sizes are held in 64 bits; a size whose bytes cannot be
// addressed is refused like a failed allocation.
void check_size(long long width, long long height, int bytes_per_pixel)
{
    // The pixel count may not exceed a quarter of PTRDIFF_MAX divided by bytes per pixel. Dividing
    // the limit, instead of multiplying the count, keeps the test itself from overflowing. A width
    // or height of 0 or less skips the test.
    const unsigned long long limit = (unsigned long long)PTRDIFF_MAX / 4;
    if (width > 0 && height > 0 &&
        (unsigned long long)width * (unsigned long long)height > limit / (unsigned long long)bytes_per_pixel)
        throw std::bad_alloc();
}

// The area-averaging plan of one line of n source pixels reduced to m
// outputs (0 < m <= n): for each output the source pixels it covers, with
// their shares in single precision (whole pixels are added as they are).
// Every output is the exact area average, rounded half away from zero; the
// plan is the same for every channel, row and column, so it is made once.
struct reduction_plan
{
    struct term
    {
        int index;
        float weight; // < 0: a whole pixel
    };
    std::vector<term> terms;
    std::vector<std::size_t> first; // terms of output k: first[k] .. first[k + 1] - 1
    float factor = 1.0f;

    // The line is measured in units where a source pixel is m units wide and an output is n units
    // wide. r is what is left of the current output and j is the next whole source pixel. For n =
    // 3, m = 2 the terms are {0 whole, 1 at 0.5} and {1 at 0.5, 2 whole}.
    reduction_plan(int n, int m)
    {
        // The weights of one output add up to n/m (1 + 0.5 = 1.5 for 3 to 2), so multiplying by
        // m/n turns the weighted sum into an average.
        factor = float(m) / float(n);
        first.reserve(std::size_t(m) + 1);
        long long r = n;
        long long j = 0;
        bool carry = false;
        float carry_weight = 0.0f;
        for (int k = 0; k < m; ++k) {
            first.push_back(terms.size());
            // The source pixel split at the end of the previous output contributes its remaining
            // share here. That pixel's two shares add up to 1.
            if (carry)
                terms.push_back({int(j - 1), carry_weight});
            while (r >= m) {
                terms.push_back({int(j), -1.0f});
                r -= m;
                ++j;
            }
            // Here 0 < r < m, so this pixel is always split: r - m is negative, and the next
            // output picks up the rest through carry.
            if (r > 0) {
                terms.push_back({int(j), float(r) / float(m)});
                r -= m;
            }
            carry = r < 0;
            if (carry) {
                carry_weight = float(-r) / float(m);
                ++j;
            }
            // This starts the next output's n units, less any units the split pixel has already
            // consumed.
            r += n;
        }
        first.push_back(terms.size());
    }
};

// Halves round away from zero, for example 127.5 becomes 128. Clamping to 0..255 keeps float drift
// from wrapping the byte.
inline unsigned char rounded_byte(float sum, float factor)
{
    const float value = std::round(sum * factor);
    return static_cast<unsigned char>(value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value));
}

// Four bytes as four floats.
inline __m128 bytes_to_floats(const unsigned char* p)
{
    const __m128i zero = _mm_setzero_si128();
    // Widening the four bytes to 16 and then 32 bits against a zero register turns each byte into
    // a non-negative integer lane before the float conversion.
    const __m128i word = _mm_cvtsi32_si128(int(load_u32(p)));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(word, zero), zero));
}

// Horizontal pass: one row of `channels`-byte pixels. The 4-byte form keeps
// the four channel sums in one vector; each lane adds exactly as the scalar form.
void reduce_row(const reduction_plan& plan, const unsigned char* in, unsigned char* out, int m, int channels)
{
    for (int k = 0; k < m; ++k) {
        alignas(16) float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const std::size_t end = plan.first[std::size_t(k) + 1];
        // Callers pass 1 or 4 channels. The scalar branch handles up to 4, because sum has four
        // slots.
        if (channels == 4) {
            __m128 vector_sum = _mm_setzero_ps();
            for (std::size_t t = plan.first[std::size_t(k)]; t < end; ++t) {
                const reduction_plan::term term = plan.terms[t];
                const __m128 p = bytes_to_floats(in + std::ptrdiff_t(term.index) * 4);
                // A negative weight marks a whole pixel, which is added without a multiply so that
                // its value stays exact.
                vector_sum = _mm_add_ps(vector_sum, term.weight < 0.0f ? p : _mm_mul_ps(p, _mm_set1_ps(term.weight)));
            }
            _mm_store_ps(sum, vector_sum);
        } else {
            for (std::size_t t = plan.first[std::size_t(k)]; t < end; ++t) {
                const reduction_plan::term term = plan.terms[t];
                const unsigned char* p = in + std::ptrdiff_t(term.index) * channels;
                for (int c = 0; c < channels; ++c)
                    sum[c] += term.weight < 0.0f ? float(p[c]) : float(p[c]) * term.weight;
            }
        }
        for (int c = 0; c < channels; ++c)
            out[std::ptrdiff_t(k) * channels + c] = rounded_byte(sum[c], plan.factor);
    }
}

// Vertical pass over the bytes first_byte .. end_byte - 1 of every row.
void reduce_columns(const reduction_plan& plan, const image_plane& from, const image_plane& to,
                    std::ptrdiff_t first_byte, std::ptrdiff_t end_byte, std::vector<float>& sums)
{
    const std::size_t count = std::size_t(end_byte - first_byte);
    // This sizes the caller's buffer once per call. The fill below clears it for each output row,
    // so the buffer is never reallocated inside the loop.
    sums.assign(count, 0.0f);
    for (int k = 0; k < to.height; ++k) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t t = plan.first[std::size_t(k)]; t < plan.first[std::size_t(k) + 1]; ++t) {
            const reduction_plan::term term = plan.terms[t];
            const unsigned char* p = from.row(term.index) + first_byte;
            const bool whole = term.weight < 0.0f;
            const __m128 weight = _mm_set1_ps(term.weight);
            std::size_t i = 0;
            // Groups of four bytes are handled in vectors and the remaining 0–3 bytes are handled
            // one by one. Each byte, whatever its channel, is summed independently.
            for (; i + 4 <= count; i += 4) {
                const __m128 v = bytes_to_floats(p + i);
                _mm_storeu_ps(&sums[i], _mm_add_ps(_mm_loadu_ps(&sums[i]), whole ? v : _mm_mul_ps(v, weight)));
            }
            for (; i < count; ++i)
                sums[i] += whole ? float(p[i]) : float(p[i]) * term.weight;
        }
        unsigned char* out = to.row(k) + first_byte;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = rounded_byte(sums[i], plan.factor);
    }
}

// 4-byte interpolation, rows first_row .. last_row of the result.
void interpolate_rows_4(const image_plane& from, const image_plane& to, int first_row, int last_row)
{
    const float sx = float(from.width) / float(to.width);
    const float sy = float(from.height) / float(to.height);
    for (int y = first_row; y <= last_row; ++y) {
        const float fy = float(y) * sy;
        long long iy = (long long)fy;
        // Capping at the last row keeps the read inside the source when this axis shrinks, where y
        // * sy can run past it.
        iy = iy < from.height - 1 ? iy : from.height - 1;
        // This is the fraction in 1/256 steps. Clamping to 255 holds it to a byte's range when iy
        // was capped and fy - iy exceeds 1.
        int wy = int((fy - float(iy)) * 256.0f);
        wy = wy < 0 ? 0 : (wy > 255 ? 255 : wy);
        // At the last row or column the neighbour offset is 0, so the pixel blends with itself and
        // nothing past the edge is read. For example, scaling 2 to 3 wide at x = 2 gives fx ≈
        // 1.33, ix = 1 and wx = 85, but next_column = 0, so the output equals left.
        const std::ptrdiff_t next_row = iy < from.height - 1 ? from.stride : 0;
        const unsigned char* in = from.row(int(iy));
        unsigned char* out = to.row(y);
        for (int x = 0; x < to.width; ++x) {
            const float fx = float(x) * sx;
            long long ix = (long long)fx;
            ix = ix < from.width - 1 ? ix : from.width - 1;
            int wx = int((fx - float(ix)) * 256.0f);
            wx = wx < 0 ? 0 : (wx > 255 ? 255 : wx);
            const std::ptrdiff_t next_column = ix < from.width - 1 ? 4 : 0;
            const unsigned char* p00 = in + ix * 4;
            for (int k = 0; k < 4; ++k) {
                // Each blend is done vertically first, then horizontally, and each step truncates
                // with >> 8.
                const int left = (p00[k] * (256 - wy) + p00[next_row + k] * wy) >> 8;
                const int right = (p00[next_column + k] * (256 - wy) + p00[next_row + next_column + k] * wy) >> 8;
                out[std::ptrdiff_t(x) * 4 + k] = static_cast<unsigned char>((left * (256 - wx) + right * wx) >> 8);
            }
        }
    }
}

// 1-byte interpolation with 1/1024 positions, rows first_row .. end_row - 1.
void interpolate_rows_1(const image_plane& from, const image_plane& to, int first_row, int end_row)
{
    // Positions are held in 1/1024 of a source pixel. q is the whole-number growth ratio, which is
    // 0 on an axis that shrinks.
    const float kx = float(double(from.width) * 1024.0 / double(to.width));
    const float ky = float(double(from.height) * 1024.0 / double(to.height));
    const long long qx = to.width / from.width;
    const long long qy = to.height / from.height;
    auto split = [](float k, int i, long long q, int size, long long& index, int& weight) {
        // The position is shifted by q - 480 units and clamped at 0. The index is then capped at
        // the last pixel and the remainder becomes a 0..255 weight. Scaling 2 to 4 wide: x = 1
        // gives f = 34, index 0, weight 8; x = 3 gives f = 1058, index 1 (the last pixel), and
        // with next_column = 0 the weight has no effect.
        long long f = (long long)(float(i) * k) + q - 480;
        f = f < 0 ? 0 : f;
        index = f / 1024;
        index = index < size - 1 ? index : size - 1;
        weight = int((f % 1024) / 4);
    };
    for (int y = first_row; y < end_row; ++y) {
        long long iy;
        int wy;
        split(ky, y, qy, from.height, iy, wy);
        const std::ptrdiff_t next_row = iy < from.height - 1 ? from.stride : 0;
        const unsigned char* in = from.row(int(iy));
        unsigned char* out = to.row(y);
        for (int x = 0; x < to.width; ++x) {
            long long ix;
            int wx;
            split(kx, x, qx, from.width, ix, wx);
            const std::ptrdiff_t next_column = ix < from.width - 1 ? 1 : 0;
            const unsigned char* p00 = in + ix;
            const int left = (p00[0] * (256 - wy) + p00[next_row] * wy) >> 8;
            const int right = (p00[next_column] * (256 - wy) + p00[next_row + next_column] * wy) >> 8;
            out[x] = static_cast<unsigned char>((left * (256 - wx) + right * wx) >> 8);
        }
    }
}
}

template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_bilinear(int width, int height) const
{
    const int bpp = traits::bytes_per_pixel(*this);
    // Only 1- and 4-byte pixels are handled. Both passes index pixels by that size.
    ost::assertion(bpp == 1 || bpp == 4, "ost_toolkit/ost/image_simple.h", __LINE__, bilinear_name<Impl>::text,
                   "bpp==1||bpp==4");
    // An unaddressable size throws std::bad_alloc before any allocation is made.
    check_size(width, height, bpp);
    image_unified result = result_of_size(*this, width, height);
    const image_plane source = plane();
    // An empty source, or a result without pixels, is returned at the requested size with nothing
    // written into it.
    if (source.empty() || !traits::has_pixels(result))
        return result;
    const image_plane target = result.writable_plane();
    if (target.empty())
        return result;
    // The passes work on the result's own size (10 for a side of 0 or less).
    const int w = target.width;
    const int h = target.height;

    // If either side grows, both axes are interpolated, including an axis that shrinks. Only when
    // neither side grows is the area-averaging road used.
    if (w > source.width || h > source.height) {
        // The timer is given the output's byte count, w * h * bpp.
        timer clock("upscaling", true, std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(bpp));
        if (bpp == 1) {
            const std::ptrdiff_t pitch = target.stride;
            image_threaded_process(result,
                                   [source, target, pitch](image_unified&, unified_pixel_iterator<Impl> first,
                                                           unified_pixel_iterator<Impl> end, unsigned int) {
                                       // Each iterator's offset from its origin, divided by the
                                       // stride, gives the row number. The end row is exclusive,
                                       // which matches interpolate_rows_1.
                                       interpolate_rows_1(source, target, int((first.pixel - first.origin) / pitch),
                                                          int((end.pixel - end.origin) / pitch));
                                   });
        } else {
            image_threaded_process(
                result, result.rect(),
                [source, target](image_unified&, QRect band) {
                    // band.bottom() is inclusive, which matches interpolate_rows_4's last_row.
                    interpolate_rows_4(source, target, band.top(), band.bottom());
                },
                false);
        }
        return result;
    }

    // The width is reduced first, into w x source.height, so the vertical pass reads rows that are
    // already narrow. If the intermediate cannot be made, the result is returned unfilled.
    image_unified intermediate = intermediate_of_size(*this, w, source.height);
    if (!traits::has_pixels(intermediate))
        return result;
    const image_plane middle = intermediate.writable_plane();
    if (middle.empty())
        return result;
    // The plans depend only on the sizes, so one shared, immutable copy serves every thread's
    // lambda.
    const auto across = std::make_shared<const reduction_plan>(source.width, w);
    const auto down = std::make_shared<const reduction_plan>(source.height, h);
    image_threaded_process(
        intermediate, intermediate.rect(),
        [source, middle, bpp, across](image_unified&, QRect band) {
            // Intermediate row y comes from source row y, because the intermediate has as many
            // rows as the source.
            for (int y = band.top(); y <= band.bottom(); ++y)
                reduce_row(*across, source.row(y), middle.row(y), middle.width, bpp);
        },
        false);
    // Column bands, each walked one output row at a time so rows are read in order.
    image_threaded_process(
        intermediate, intermediate.rect(),
        [middle, target, bpp, down](image_unified&, QRect band) {
            // Each band has its own buffer, so no two threads ever share sums. A band's columns,
            // times bpp, give its byte range in every row. The target has the same width w as the
            // intermediate.
            std::vector<float> sums;
            reduce_columns(*down, middle, target, std::ptrdiff_t(band.left()) * bpp,
                           std::ptrdiff_t(band.right() + 1) * bpp, sums);
        },
        true);
    return result;
}

// These four explicit instantiations match the four bilinear_name specialisations.
template image_unified<image_simple<1, unsigned char>>
image_unified<image_simple<1, unsigned char>>::scaled_bilinear(int, int) const;
template image_unified<image_simple<4, unsigned char>>
image_unified<image_simple<4, unsigned char>>::scaled_bilinear(int, int) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_bilinear(int, int) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_bilinear(int, int) const;
}
