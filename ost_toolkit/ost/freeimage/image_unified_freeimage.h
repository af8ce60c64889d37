#pragma once

// Local
#include "ost/freeimage/image_freeimage.h"
#include "ost/image/image_orientation_kernels.h"
#include "ost/image/image_unified.h"

namespace ost
{
// Orientation kernels that copy whole pixels of any size a FreeImage bitmap
// can have (1, 2, 3, 4, 6, 8, 12 or 16 bytes); null for other sizes or codes.
orientation_kernels::band_function freeimage_orientation_kernel(int bytes_per_pixel, int code);

// A new bitmap of the same type, depth, masks and palette as `like`, of the
// given size; a storage without bitmap when FreeImage cannot allocate it.
image_freeimage make_bitmap_like(const image_freeimage& like, int width, int height);

// The fifth storage of image_unified.
template <>
struct image_storage_traits<image_freeimage>
{
    using pixel_type = pixel_argb;

    static int width(const image_freeimage& s) { return s.width(); }
    static int height(const image_freeimage& s) { return s.height(); }
    static int bytes_per_pixel(const image_freeimage& s) { return s.bytes_per_pixel(); }
    static image_plane plane(const image_freeimage& s)
    {
        if (!s.bitmap || s.width() <= 0 || s.height() <= 0)
            return image_plane{};
        return image_plane{s.scan_line(0), s.width(), s.height(), std::ptrdiff_t(s.pitch())};
    }
    static image_plane writable_plane(image_freeimage& s) { return plane(s); }
    static image_freeimage create(int w, int h, bool fill)
    {
        return fill ? image_freeimage(w, h, pixel_argb(0xff000000u)) : image_freeimage(w, h);
    }
    static image_freeimage create_of_size(int w, int h) { return image_freeimage(w, h); }
    // A bitmap of fewer than 8 bits per pixel, as loading may leave one, holds
    // no pixels the image operations can work on.
    static bool has_pixels(const image_freeimage& s) { return s.bytes_per_pixel() != 0; }
    // Bitmaps of fewer than 8 bits per pixel cannot be turned pixel by pixel.
    static void check_orientation(const image_freeimage& s);
    // The destination takes the source's layout (a 64-bit source gets a 64-bit
    // destination) before any band runs; std::bad_alloc when it cannot.
    static std::function<void(image_unified<image_freeimage>&, QRect)>
    orientation_kernel(int code, image_unified<image_freeimage>& source, image_unified<image_freeimage>& destination);
    // The destination receives the source's ICC profile.
    static void finish_orientation(image_freeimage& destination, const image_freeimage& source);
};

// Result image of scaling for the FreeImage storage: a width or height of 0 or
// less becomes 10; 1 byte per pixel gives an 8-bit bitmap of 0, anything else
// a 32-bit bitmap of 0. Empty metadata, flags false.
image_unified<image_freeimage> make_image_of_size(int width, int height, int bytes_per_pixel);

// A crossbreed image with the bitmap's pixels turned to 32 bits; empty
// metadata, flags false.
image_unified<image_crossbreed> to_crossbreed(image_freeimage storage);

} // namespace ost
