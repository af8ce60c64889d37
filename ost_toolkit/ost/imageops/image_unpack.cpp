// unpack_rg of image_unified: the red and green bytes of a 4-byte image (or
// the grey byte of a 1-byte image) into two one-byte images, in row bands.

// Local
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/timer.h"

namespace ost
{
namespace
{
// Bits per pixel of the source, the unit its kernel works in.
template <class Impl>
int bits_per_pixel(const image_unified<Impl>& image)
{
    // The generic storage reports 8 bits for each byte per pixel.
    return 8 * image.bytes_per_pixel();
}
int bits_per_pixel(const image_unified<image_freeimage>& image)
{
    // No bitmap counts as 0 bits, so unpack_rg returns early for it.
    return image.bitmap ? 8 * image.bytes_per_pixel() : 0;
}
int bits_per_pixel(const image_unified<image_crossbreed>& image)
{
    // A null image counts as 0 bits, and otherwise its depth is used as reported.
    return image.isNull() ? 0 : image.depth();
}

// A bitmap of another depth is unpacked from its 32-bit conversion.
template <class Impl>
const image_unified<Impl>& readable_source(const image_unified<Impl>& image, image_unified<Impl>&)
{
    return image;
}
// FreeImage bitmaps of 1 or 4 bytes are read in place. Any other byte count is copied and
// converted to 4 bytes into `converted`, which the caller owns, so the returned reference stays
// valid.
const image_unified<image_freeimage>& readable_source(const image_unified<image_freeimage>& image,
                                                      image_unified<image_freeimage>& converted)
{
    const int bytes = image.bytes_per_pixel();
    if (bytes == 1 || bytes == 4)
        return image;
    converted = image_unified<image_freeimage>(image_freeimage(static_cast<const image_freeimage&>(image)));
    converted.convert_to(4);
    return converted;
}
}

template <class Impl>
void image_unified<Impl>::unpack_rg(simple_1& red, simple_1& green) const
{
    const int width = traits::width(*this);
    const int height = traits::height(*this);
    timer clock("unpack_rg", true,
                std::uint64_t(width > 0 ? width : 0) * std::uint64_t(height > 0 ? height : 0) *
                    std::uint64_t(traits::bytes_per_pixel(*this)));
    // Anything under 8 bits, including the empty cases that report 0, returns before red and green
    // are touched.
    if (bits_per_pixel(*this) < 8)
        return;
    // Declared in this frame so that a converted copy outlives the `source` reference taken from
    // it.
    image_unified converted;
    const image_unified& source = readable_source(*this, converted);
    const int bytes = traits::bytes_per_pixel(source);
    const int bits = bits_per_pixel(source);
    // Between 8 and 15 bits counts as grey. Every other source must be 4 bytes per pixel or the
    // call throws.
    const bool grey = bits >= 8 && bits < 16;
    if (!grey && bytes != 4)
        throw ost::exception("ERROR: unpack_rg supports images of 1 or 4 bytes per pixel only.");

    // The output images are rebuilt only when their size differs, so matching ones are reused as
    // they are.
    if (red.width != width || red.height != height)
        red = simple_1(width, height, false);
    if (green.width != width || green.height != height)
        green = simple_1(width, height, false);
    const image_plane from = source.plane();
    const image_plane to_red = red.writable_plane();
    const image_plane to_green = green.writable_plane();
    if (from.empty() || to_red.empty() || to_green.empty())
        return;
    image_threaded_process(
        source.rect(),
        [from, to_red, to_green, grey](QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                const unsigned char* in = from.row(y);
                if (grey) {
                    // A grey row is copied whole into red. Green for grey sources is cleared by
                    // the second pass below.
                    std::memcpy(to_red.row(y), in, std::size_t(from.width));
                    continue;
                }
                unsigned char* r = to_red.row(y);
                unsigned char* g = to_green.row(y);
                for (int x = 0; x < from.width; ++x) {
                    // Byte 2 of each 4-byte pixel goes to red and byte 1 to green; bytes 0 and 3
                    // are dropped.
                    r[x] = in[4 * std::ptrdiff_t(x) + 2];
                    g[x] = in[4 * std::ptrdiff_t(x) + 1];
                }
            }
        },
        false);
    // Runs only after the first pass has returned, giving a grey source an all-zero green image.
    if (grey)
        image_threaded_process(
            green.rect(),
            [to_green](QRect band) {
                for (int y = band.top(); y <= band.bottom(); ++y)
                    std::memset(to_green.row(y), 0, std::size_t(to_green.width));
            },
            false);
}

// Among the plain storages only the 4-byte one is instantiated.
template void image_unified<image_simple<4, unsigned char>>::unpack_rg(simple_1&, simple_1&) const;
template void image_unified<image_freeimage>::unpack_rg(simple_1&, simple_1&) const;
template void image_unified<image_crossbreed>::unpack_rg(simple_1&, simple_1&) const;
}
