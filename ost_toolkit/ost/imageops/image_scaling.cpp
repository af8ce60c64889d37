// scaled_fast and scaled_and_translated_fast of image_unified: nearest-
// neighbour scaling and window copies, run in row bands.

// Local
#include "ost/imageops/image_translate.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/timer.h"

// STL
#include <algorithm>
#include <cstdint>
#include <string>

namespace ost
{
namespace
{
// Nearest source index for destination index i of a step `scale`, cut toward
// zero and limited to 0 .. size - 1.
inline int nearest_index(int i, float scale, int size)
{
    // Multiplies and then clamps before converting to int, so a product at or past the edge never
    // reaches the cast. For example, i = 3, scale = 2.5 and size = 5 give 7.5, which is clamped to
    // 4, while i = 1 gives 2.5, cut to 2.
    const float position = float(i) * scale;
    // The negated comparison also sends NaN here, because every comparison with NaN is false, so
    // zero, negative and undefined positions all read index 0.
    if (!(position > 0.0f))
        return 0;
    if (position >= float(size))
        return size - 1;
    const int index = int(position);
    // A last clamp that keeps the returned index below size whatever the float-to-int cut gives.
    return index < size ? index : size - 1;
}

// Window position: cut toward zero; -1 when outside 0 .. size - 1.
inline int window_index(int i, float scale, int offset, int size)
{
    // The offset is added after scaling. With scale 0.5 and offset -3, i = 5 gives -0.5, which
    // lies inside the open bound and cuts to column 0, while i = 4 gives exactly -1 and is
    // reported as outside.
    const float position = float(i) * scale + float(offset);
    if (!(position > -1.0f) || position >= float(size))
        return -1;
    return int(position);
}

// The window kernel of scaled_and_translated_fast: rows of the band, through the planes.
void window_rows(const image_plane& from, const image_plane& to, int n, int ox, int oy, float scale, QRect band)
{
    // Each call writes only the destination rows of its own band, so concurrent bands never write
    // the same bytes. Rows and columns whose source position is outside are skipped and keep
    // whatever the destination already held.
    for (int y = band.top(); y <= band.bottom(); ++y) {
        const int ys = window_index(y, scale, oy, from.height);
        if (ys < 0)
            continue;
        const unsigned char* in = from.row(ys);
        unsigned char* out = to.row(y);
        for (int x = 0; x < to.width; ++x) {
            const int xs = window_index(x, scale, ox, from.width);
            if (xs >= 0)
                std::memcpy(out + std::ptrdiff_t(x) * n, in + std::ptrdiff_t(xs) * n, n);
        }
    }
}
}

// Nearest-neighbour resize to width x height: every destination pixel copies the n bytes of the
// source pixel at its position times the source-to-destination ratio, cut toward zero.
template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_fast(int width, int height) const
{
    const image_plane source = plane();
    if (source.empty())
        return *this;
    const int n = traits::bytes_per_pixel(*this);
    // Zero or negative requested sizes become 1, so the ratios below never divide by zero.
    image_unified result(width > 0 ? width : 1, height > 0 ? height : 1, false);
    if (!traits::has_pixels(result))
        return result;
    // The kernel copies n bytes per pixel, measured on the source, into both planes, so the result
    // must use the same pixel size; the check runs here, on the calling thread.
    if (result.bytes_per_pixel() != n)
        throw ost::exception("ERROR: scaled_fast needs an image of 1 or 4 bytes per pixel.");
    const image_plane target = result.writable_plane();
    image_threaded_process(
        result, result.rect(),
        [source, target, n](image_unified&, QRect band) {
            // Ratios are source over destination. For 100 columns scaled to 40, sx is 2.5 and
            // destination column 3 reads source column 7.
            const float sx = float(source.width) / float(target.width);
            const float sy = float(source.height) / float(target.height);
            for (int y = band.top(); y <= band.bottom(); ++y) {
                // The source row is chosen once per destination row; only the column index is
                // recomputed inside the loop.
                const unsigned char* in = source.row(nearest_index(y, sy, source.height));
                unsigned char* out = target.row(y);
                for (int x = 0; x < target.width; ++x)
                    std::memcpy(out + std::ptrdiff_t(x) * n,
                                in + std::ptrdiff_t(nearest_index(x, sx, source.width)) * n, n);
            }
        },
        false);
    return result;
}

// Copies a scaled window of the source into a new image: destination pixel (x, y) reads the source
// at (x·scale + ox, y·scale + oy). The trailing bool is unnamed and has no effect in this version.
template <class Impl>
image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int ox, int oy, int width, int height, float scale,
                                                                    bool) const
{
    detail::require_plain_layout(*this, "scaled_and_translated_fast");
    // Zero or negative sizes become 2 here, not 1 as in scaled_fast.
    image_unified result(width > 0 ? width : 2, height > 0 ? height : 2, false);
    if (!traits::has_pixels(result))
        return result;
    // The zero fill comes before any band runs, so pixels whose source position is outside, and
    // the whole result when the source is empty, read as pixel_type{}.
    result.fill(pixel_type{});
    const image_plane source = plane();
    if (source.empty())
        return result;
    const int n = traits::bytes_per_pixel(*this);
    const image_plane target = result.writable_plane();
    image_threaded_process(
        result, result.rect(),
        [source, target, n, ox, oy, scale](image_unified&, QRect band) {
            window_rows(source, target, n, ox, oy, scale, band);
        },
        false);
    return result;
}

// The FreeImage storage: its own nearest kernels (rounding to the nearest
// source pixel) and size rules.
template <>
image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast(int width, int height) const
{
    // A missing bitmap, or a source of 2 or fewer pixels in either direction, is returned as a
    // copy instead of being scaled.
    if (!bitmap || this->width() <= 2 || this->height() <= 2)
        return *this;
    const int n = bytes_per_pixel();
    // Refused here, on the calling thread: on a band thread the failed check
    // could not reach the caller.
    if (n != 1)
        (void)get(0, 0);
    // The result takes the source's byte count; its size is whatever make_image_of_size makes of
    // width and height.
    image_unified result = make_image_of_size(width, height, n);
    if (!result.bitmap)
        return result;
    const image_plane source = plane();
    const image_plane target = result.writable_plane();
    const std::ptrdiff_t pitch = target.stride;
    image_threaded_process(result,
                           [source, target, pitch, n](image_unified&, unified_pixel_iterator<image_freeimage> first,
                                                      unified_pixel_iterator<image_freeimage> end, unsigned int) {
                               // The band arrives as an iterator pair. Dividing each pointer's
                               // byte distance from its origin by the stride turns the pair into
                               // the half-open row range [first_row, end_row).
                               const int first_row = int((first.pixel - first.origin) / pitch);
                               const int end_row = int((end.pixel - end.origin) / pitch);
                               // Unlike the generic kernel, both paths here round to the nearest
                               // source pixel (+0.5), then clamp to the last index.
                               if (n == 1) {
                                   const float sx = float(source.width) / float(target.width);
                                   const float sy = float(source.height) / float(target.height);
                                   for (int y = first_row; y < end_row; ++y) {
                                       const long long ys = std::min<long long>(
                                           (long long)(double(float(y) * sy) + 0.5), source.height - 1);
                                       const unsigned char* in = source.row(int(ys));
                                       unsigned char* out = target.row(y);
                                       for (int x = 0; x < target.width; ++x) {
                                           const long long xs = std::min<long long>(
                                               (long long)(double(float(x) * sx) + 0.5), source.width - 1);
                                           out[x] = in[xs];
                                       }
                                   }
                                   return;
                               }
                               // Ratios in fixed point with 10 fractional bits, and +512 is the
                               // half that rounds. For 10 columns scaled to 4, r is 2560, so x = 1
                               // gives (2560 + 512) / 1024 = 3 and x = 3 gives 8, the same as the
                               // float path.
                               const long long r = (long long)source.width * 1024 / target.width;
                               const long long s = (long long)source.height * 1024 / target.height;
                               for (int y = first_row; y < end_row; ++y) {
                                   const long long ys = std::min<long long>((y * s + 512) / 1024, source.height - 1);
                                   const unsigned char* in = source.row(int(ys));
                                   unsigned char* out = target.row(y);
                                   for (int x = 0; x < target.width; ++x) {
                                       const long long xs = std::min<long long>((x * r + 512) / 1024, source.width - 1);
                                       // Copies whole 4-byte pixels, the only size besides 1 this
                                       // branch is written for.
                                       std::memcpy(out + std::ptrdiff_t(x) * 4, in + xs * 4, 4);
                                   }
                               }
                           });
    return result;
}

template <>
image_unified<image_freeimage> image_unified<image_freeimage>::scaled_and_translated_fast(int ox, int oy, int width,
                                                                                          int height, float scale,
                                                                                          bool centre) const
{
    // Without a bitmap the sizes count as 0 and n as 4, so the timer's work estimate can still be
    // formed.
    const int source_width = bitmap ? this->width() : 0;
    const int source_height = bitmap ? this->height() : 0;
    const int n = bitmap ? bytes_per_pixel() : 4;
    // The timer is built before the size defaults below, so its label shows the requested size and
    // its work estimate counts the larger of source and request in each direction, times n.
    timer clock(std::string("ost::image_unified<Impl> ost::image_unified<Impl>::scaled_and_translated_fast(int, int, "
                            "int, int, float, bool) const [with Impl = ost::image_freeimage] ") +
                    std::to_string(width) + "x" + std::to_string(height),
                true,
                std::uint64_t(std::max(source_width, width > 0 ? width : 0)) *
                    std::uint64_t(std::max(source_height, height > 0 ? height : 0)) * std::uint64_t(n));
    // Zero or negative sizes become 10 in this version.
    width = width < 1 ? 10 : width;
    height = height < 1 ? 10 : height;
    // A source of 2 or fewer pixels in either direction yields a new image of the requested size,
    // built with the true flag, instead of a window.
    if (source_width <= 2 || source_height <= 2)
        return image_unified(width, height, true);
    if (centre) {
        // Centring overrides the ox and oy passed in, and the half sizes use integer division. For
        // a source 100 wide, scale 0.5 and a result 64 wide, ox = int(-50 × 0.5 + 32) = 7.
        ox = int(float(-(source_width / 2)) * scale + float(width >> 1));
        oy = int(float(-(source_height / 2)) * scale + float(height >> 1));
    }
    if (n != 1 && n != 4)
        throw ost::exception("ERROR: only 1 and 4 BPP supported");
    // Nothing here fills the result, so pixels that window_rows skips keep the contents
    // make_image_of_size gave them.
    image_unified result = make_image_of_size(width, height, n);
    if (!result.bitmap)
        return result;
    const image_plane source = plane();
    const image_plane target = result.writable_plane();
    image_threaded_process(
        result, result.rect(),
        [source, target, n, ox, oy, scale](image_unified&, QRect band) {
            window_rows(source, target, n, ox, oy, scale, band);
        },
        false);
    return result;
}

// Explicit instantiations of the two generic members for the storage types listed below.
#define OST_INSTANTIATE_SCALING(Impl)                                                                                  \
    template image_unified<Impl> image_unified<Impl>::scaled_fast(int, int) const;                                     \
    template image_unified<Impl> image_unified<Impl>::scaled_and_translated_fast(int, int, int, int, float, bool) const;

using simple_grey = image_simple<1, unsigned char>;
using simple_rgb = image_simple<3, unsigned char>;
using simple_bgra = image_simple<4, unsigned char>;
// The FreeImage versions are the explicit specializations above and need no instantiation here.
OST_INSTANTIATE_SCALING(simple_grey)
OST_INSTANTIATE_SCALING(simple_bgra)
OST_INSTANTIATE_SCALING(image_crossbreed)
}
