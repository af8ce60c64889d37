// rotated() of image_unified for all five storages.

// Local
#include "ost/core/assertion.h"
#include "ost/imageops/image_rotate.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/instruction_sets.h"
#include "ost/core/timer.h"

// STL
#include <string>

namespace ost
{
namespace
{
// Gives each instantiated storage the fixed label text that rotated() hands to its timer.
template <class Impl>
struct rotate_name;
template <>
struct rotate_name<image_simple<1, unsigned char>>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const [with Impl = ost::image_simple<1, unsigned char>]";
};
template <>
struct rotate_name<image_simple<3, unsigned char>>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const [with Impl = ost::image_simple<3, unsigned char>]";
};
template <>
struct rotate_name<image_simple<4, unsigned char>>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const [with Impl = ost::image_simple<4>]";
};
template <>
struct rotate_name<image_freeimage>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const [with Impl = ost::image_freeimage]";
};
template <>
struct rotate_name<image_crossbreed>
{
    static constexpr const char* text =
        "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const [with Impl = ost::image_crossbreed]";
};

// Bytes readable after the last pixel of the source plane.
template <class Impl>
std::ptrdiff_t spare_bytes(const image_unified<Impl>&)
{
    // Zero for the other storages; only the one-byte bilinear AVX2 path reads this value.
    return 0;
}
template <>
std::ptrdiff_t spare_bytes(const image_unified<image_simple<1, unsigned char>>& image)
{
    // The block keeps at least 16 bytes after the last pixel.
    const auto* block_end = static_cast<const unsigned char*>(image.block) + image.bytes() + 32;
    const auto* pixels_end = image.data + image.bytes();
    // spare is the distance from the end of the pixels to 32 bytes past block + bytes(). It is
    // checked only when the image has pixels and is passed on as job.source_spare_bytes.
    const std::ptrdiff_t spare = block_end - pixels_end;
    // The AVX2 gathers read a 32-bit word at the last pixel.
    ost::assertion(!image.count || spare >= 16, __FILE__, __LINE__,
                   "ost::image_unified<Impl> ost::image_unified<Impl>::rotated(float, bool) const", "spare>=16");
    return spare;
}

// Refuses, on the calling thread, what the bodies cannot read.
template <class Impl>
void check_rotatable(const image_unified<Impl>&)
{}
template <>
void check_rotatable(const image_unified<image_freeimage>& image)
{
    // As in drawing, only a bitmap with pixels is read, so an absent or empty bitmap passes.
    if (image.bitmap && image.width() > 0 && image.height() > 0)
        (void)image.get(0, 0); // throws the 32-bit assertion for other depths
}
template <>
void check_rotatable(const image_unified<image_crossbreed>& image)
{
    if (!image.isNull() && image.depth() != 32)
        throw ost::exception("ERROR: rotated needs an image of 32 bits per pixel.");
}
}

template <class Impl>
image_unified<Impl> image_unified<Impl>::rotated(float angle, bool bilinear) const
{
    const image_plane source = plane();
    // The byte count is taken in 64 bits, with negative sizes counting as zero.
    timer clock(rotate_name<Impl>::text, true,
                std::uint64_t(source.width > 0 ? source.width : 0) *
                    std::uint64_t(source.height > 0 ? source.height : 0) *
                    std::uint64_t(traits::bytes_per_pixel(*this)));
    // A zero angle returns *this before check_rotatable runs, so it succeeds for any depth.
    if (angle == 0.0f)
        return *this;
    check_rotatable(*this);

    image_unified destination(traits::width(*this), traits::height(*this), false);
    // An empty source or destination returns the destination without running any kernel.
    if (source.empty() || !traits::has_pixels(destination))
        return destination;

    rotate_kernels::job rotation;
    rotation.source = source.data;
    rotation.source_stride = source.stride;
    const image_plane target = destination.writable_plane();
    rotation.destination = target.data;
    rotation.destination_stride = target.stride;
    rotation.width = source.width;
    rotation.height = source.height;
    rotation.bytes_per_pixel = traits::bytes_per_pixel(*this);
    // Converts degrees to radians: the division is done in float, the product in double, and the
    // result is rounded back to float. For example, 90 gives about 1.5708.
    rotation.radians = float(double(angle / 180.0f) * 3.141592653589793);
    rotation.bilinear = bilinear;
    rotation.source_spare_bytes = spare_bytes(*this);

    // Instruction support is read once on the calling thread. The job and this flag are captured
    // by value, so each band gets its own copy, and each band writes rows top() to bottom()
    // inclusive.
    const bool avx2 = instruction_sets::get().avx2;
    image_threaded_process(
        destination, destination.rect(),
        [rotation, avx2](image_unified&, QRect band) {
            if (avx2)
                rotate_kernels::band_avx2(rotation, band.top(), band.bottom());
            else
                rotate_kernels::band_sse2(rotation, band.top(), band.bottom());
        },
        false);
    return destination;
}

template image_unified<image_simple<1, unsigned char>>
image_unified<image_simple<1, unsigned char>>::rotated(float, bool) const;
template image_unified<image_simple<3, unsigned char>>
image_unified<image_simple<3, unsigned char>>::rotated(float, bool) const;
template image_unified<image_simple<4, unsigned char>>
image_unified<image_simple<4, unsigned char>>::rotated(float, bool) const;
template image_unified<image_freeimage> image_unified<image_freeimage>::rotated(float, bool) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::rotated(float, bool) const;
}
