/*
 * Connects image_unified to FreeImage bitmaps and converts those bitmaps into the other storages.
 * For correct_orientation, the traits check that pixels are whole bytes of a copyable size. They
 * then ready a destination bitmap of the source's type and depth and return a band function that
 * copies through a kernel picked by pixel size. The ICC profile is carried over afterwards.
 * to_crossbreed and the image_simple constructor copy converted rows into QImage-based or packed
 * storages.
 */
#include "ost/freeimage/image_unified_freeimage.h"

// FreeImage
#include <FreeImage.h>

// STL
#include <cstring>
#include <new>

namespace ost
{
namespace
{
template <int Bytes>
orientation_kernels::band_function kernel_of_size(int code)
{
    return orientation_kernels::select<Bytes>(code);
}

// These sizes must match the cases in freeimage_orientation_kernel, so a bitmap that passes
// check_orientation always has a kernel size.
bool turnable_pixel_size(int bytes_per_pixel)
{
    switch (bytes_per_pixel) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
        return true;
    default:
        return false;
    }
}
} // namespace

// Maps the runtime pixel size to a compile-time kernel; select may still give null for the code.
orientation_kernels::band_function freeimage_orientation_kernel(int bytes_per_pixel, int code)
{
    switch (bytes_per_pixel) {
    case 1:
        return kernel_of_size<1>(code);
    case 2:
        return kernel_of_size<2>(code);
    case 3:
        return kernel_of_size<3>(code);
    case 4:
        return kernel_of_size<4>(code);
    case 6:
        return kernel_of_size<6>(code);
    case 8:
        return kernel_of_size<8>(code);
    case 12:
        return kernel_of_size<12>(code);
    case 16:
        return kernel_of_size<16>(code);
    default:
        return nullptr;
    }
}

image_freeimage make_bitmap_like(const image_freeimage& like, int width, int height)
{
    image_freeimage result;
    if (!like.bitmap)
        return result;
    FIBITMAP* source = like.bitmap;
    result.bitmap = FreeImage_AllocateT(FreeImage_GetImageType(source), width, height, int(FreeImage_GetBPP(source)),
                                        FreeImage_GetRedMask(source), FreeImage_GetGreenMask(source),
                                        FreeImage_GetBlueMask(source));
    // The palette is copied only when both bitmaps have one with the same colour count, so the
    // copy never runs past the new palette.
    if (result.bitmap && FreeImage_GetColorsUsed(source) > 0 && FreeImage_GetPalette(source) &&
        FreeImage_GetPalette(result.bitmap) &&
        FreeImage_GetColorsUsed(result.bitmap) == FreeImage_GetColorsUsed(source))
        std::memcpy(FreeImage_GetPalette(result.bitmap), FreeImage_GetPalette(source),
                    FreeImage_GetColorsUsed(source) * sizeof(RGBQUAD));
    return result;
}

void image_storage_traits<image_freeimage>::check_orientation(const image_freeimage& s)
{
    // The size list rejects pixel sizes with no kernel, and the bit test rejects depths that are
    // not whole bytes.
    if (!turnable_pixel_size(s.bytes_per_pixel()) || (FreeImage_GetBPP(s.bitmap) % 8) != 0)
        throw ost::exception("ERROR: correct_orientation needs a bitmap of whole bytes per pixel.");
}

std::function<void(image_unified<image_freeimage>&, QRect)>
image_storage_traits<image_freeimage>::orientation_kernel(int code, image_unified<image_freeimage>& source,
                                                          image_unified<image_freeimage>& destination)
{
    // The destination is reallocated only when its type or pixel size differs from the source's,
    // and it keeps its own width and height; otherwise its bitmap is reused.
    if (FreeImage_GetImageType(destination.bitmap) != FreeImage_GetImageType(source.bitmap) ||
        destination.bytes_per_pixel() != source.bytes_per_pixel()) {
        image_freeimage like = make_bitmap_like(source, destination.width(), destination.height());
        if (!like.bitmap)
            throw std::bad_alloc();
        static_cast<image_freeimage&>(destination) = std::move(like);
    }
    const orientation_kernels::band_function kernel = freeimage_orientation_kernel(source.bytes_per_pixel(), code);
    const image_plane from = plane(source);
    // The planes point into the bitmaps, so neither may be reallocated while bands run.
    const image_plane to = writable_plane(destination);
    // A null kernel or an empty plane makes every band do nothing, leaving the destination's
    // pixels as they were.
    return [kernel, from, to](image_unified<image_freeimage>&, QRect band) {
        if (kernel && !from.empty() && !to.empty())
            kernel(from, to, band);
    };
}

void image_storage_traits<image_freeimage>::finish_orientation(image_freeimage& destination,
                                                               const image_freeimage& source)
{
    destination.set_icc_profile(source.icc_profile_data());
}

image_unified<image_freeimage> make_image_of_size(int width, int height, int bytes_per_pixel)
{
    width = width > 0 ? width : 10;
    height = height > 0 ? height : 10;
    if (bytes_per_pixel == 1)
        return image_unified<image_freeimage>(image_freeimage(width, height, 0));
    return image_unified<image_freeimage>(image_freeimage(width, height));
}

// Taking the bitmap by value means converting to 32 bits changes only this copy. The result starts
// with every bit set, and keeps that fill when conversion does not yield 4 bytes per pixel.
image_unified<image_crossbreed> to_crossbreed(image_freeimage storage)
{
    const int width = storage.width();
    const int height = storage.height();
    image_crossbreed pixels(width, height);
    if (!pixels.isNull())
        pixels.fill(0xffffffffu);
    storage.convert_to_32_bits();
    if (width > 0 && height > 0 && !pixels.isNull() && storage.bytes_per_pixel() == 4) {
        // Each row copies width × 4 bytes, so any padding at the end of a FreeImage scan line is
        // left behind.
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.scanLine(y), storage.scan_line(y), std::size_t(width) * 4);
    }
    return image_unified<image_crossbreed>(std::move(pixels));
}

// Three-channel targets accept only three-byte sources. One- and four-channel targets convert a
// copy to 8 or 32 bits, leaving the source untouched. Rows still unmatched in pixel size or
// dimensions are zero-filled.
template <int N, typename T>
image_simple<N, T>::image_simple(const image_freeimage& source)
{
    const int width = source.width();
    const int height = source.height();
    const int source_bytes = source.bytes_per_pixel();
    if (N == 3 && source_bytes != 3)
        throw ost::exception("ERROR: unsupported image conversion.");

    // Counted in 64 bits; bad_alloc when it cannot be held.
    allocate(width, height);
    if (count == 0)
        return;

    const image_freeimage* rows = &source;
    image_freeimage converted;
    if (N == 1 && source_bytes != 1) {
        converted = source;
        converted.convert_to_8_bits();
        rows = &converted;
    } else if (N == 4 && source_bytes != 4) {
        converted = source;
        converted.convert_to_32_bits();
        rows = &converted;
    }
    // A bitmap of fewer than 8 bits per pixel (kept after a refused load) is
    // never read beyond its scan lines: such rows stay 0.
    const std::size_t row_bytes = std::size_t(width) * N;
    const bool readable = rows->bytes_per_pixel() == N && rows->width() == width && rows->height() == height;
    for (int y = 0; y < height; ++y) {
        // Output rows are packed at width × N bytes with no padding.
        unsigned char* out = reinterpret_cast<unsigned char*>(data) + std::size_t(y) * row_bytes;
        if (readable)
            std::memcpy(out, rows->scan_line(y), row_bytes);
        else
            std::memset(out, 0, row_bytes);
    }
}

template image_simple<1, unsigned char>::image_simple(const image_freeimage&);
template image_simple<3, unsigned char>::image_simple(const image_freeimage&);
template image_simple<4, unsigned char>::image_simple(const image_freeimage&);
} // namespace ost
