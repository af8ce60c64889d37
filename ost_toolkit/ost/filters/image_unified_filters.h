/*
 * Dispatches the image model's four filter methods by storage type. For the simple storages,
 * compile-time tests choose the one-byte or four-byte body. The crossbreed and any other storage
 * check depth or bytes per pixel at run time, and then return unchanged, throw ost::exception or
 * call a body. Every method except shadow_artificial returns on a radius of 0 or less before any
 * of these checks. shadow_artificial asserts four bytes per pixel and then picks the AVX2 or SSE2
 * body from instruction_sets on each call. The templates are compiled by the explicit
 * instantiations in the filter sources.
 */
#pragma once

// The image model's filter methods (box_blur, blur_transparent_adjacent,
// shrink_from_transparent, shadow_artificial), defined for every storage
// that has them. Included by the sources that instantiate them.

#include "ost/core/assertion.h"
#include "ost/filters/blur_box.h"
#include "ost/filters/blur_transparent_adjacent.h"
#include "ost/core/exception.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"
#include "ost/filters/shadow_artificial.h"
#include "ost/filters/shrink_from_transparent.h"

#include <type_traits>

namespace ost
{

namespace filter_detail
{
// Compile-time flags for the if-constexpr chains: a branch that is not taken is never
// instantiated, so a call such as blur_box_bpp1 only has to compile for the storage it is meant
// for.
template <class Impl>
constexpr bool is_simple1 = std::is_same<Impl, image_simple<1, unsigned char>>::value;
template <class Impl>
constexpr bool is_simple4 = std::is_same<Impl, image_simple<4, unsigned char>>::value;
template <class Impl>
constexpr bool is_crossbreed = std::is_same<Impl, image_crossbreed>::value;

// The view of a four-byte image's pixels for the drop shadow; pixels the
// caller may write (a crossbreed that shares its pixels detaches here).
template <class Impl>
image_access<pixel_argb> shadow_view(image_unified<Impl>& img)
{
    // These storages hand over their own pixel memory with extra 0, so the shadow writes straight
    // into the image; every other storage goes through to_image_access_argb32.
    if constexpr (is_simple4<Impl> || is_crossbreed<Impl>) {
        const image_plane plane = img.writable_plane();
        return image_access<pixel_argb>{reinterpret_cast<pixel_argb*>(plane.data), plane.width, plane.height, 0};
    } else {
        return img.to_image_access_argb32();
    }
}
} // namespace filter_detail

template <class Impl>
void image_unified<Impl>::box_blur(int radius, bool rows, bool columns)
{
    // Checked before any storage test, so a radius of 0 returns even for a depth that would
    // otherwise throw.
    if (radius <= 0)
        return;
    if constexpr (filter_detail::is_simple1<Impl>) {
        blur_box_bpp1(*this, radius, rows, columns);
    } else if constexpr (filter_detail::is_simple4<Impl>) {
        blur_box_bpp4(*this, radius, rows, columns);
    } else if constexpr (filter_detail::is_crossbreed<Impl>) {
        // Depth 8 to 15 returns unchanged and 32 to 39 blurs as four bytes; anything else throws,
        // for example depth 24.
        const int depth = this->depth();
        if (depth >= 8 && depth <= 15)
            return;
        if (depth < 32 || depth > 39)
            throw ost::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
        blur_box_bpp4(*this, radius, rows, columns);
    } else {
        // Any byte count other than 1 or 4 throws, and only 4 reaches blur_box_bpp4.
        const int bpp = bytes_per_pixel();
        if (bpp != 1 && bpp != 4)
            throw ost::exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
        if (bpp == 4)
            blur_box_bpp4(*this, radius, rows, columns);
    }
}

template <class Impl>
void image_unified<Impl>::blur_transparent_adjacent(int radius)
{
    if (radius <= 0)
        return;
    if constexpr (filter_detail::is_simple1<Impl>) {
        blur_transparent_adjacent_bpp1(*this, radius);
    } else if constexpr (filter_detail::is_simple4<Impl>) {
        blur_transparent_adjacent_bpp4(*this, radius);
    } else if constexpr (filter_detail::is_crossbreed<Impl>) {
        // One byte per pixel returns unchanged, four bytes blur and any other count throws.
        const int bpp = bytes_per_pixel();
        if (bpp == 1)
            return;
        if (bpp != 4)
            throw ost::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
        blur_transparent_adjacent_bpp4(*this, radius);
    } else {
        const int bpp = bytes_per_pixel();
        if (bpp == 1)
            blur_transparent_adjacent_bpp1(*this, radius);
        else if (bpp == 4)
            blur_transparent_adjacent_bpp4(*this, radius);
        else
            throw ost::exception("ERROR: blur_transparent_adjacent currently only available for a bpp of 4.");
    }
}

template <class Impl>
void image_unified<Impl>::shrink_from_transparent(int radius)
{
    if (radius <= 0)
        return;
    if constexpr (filter_detail::is_simple1<Impl>) {
        shrink_from_transparent_bpp1(*this, radius);
    } else if constexpr (filter_detail::is_simple4<Impl>) {
        // Reached for every four-byte simple image with a radius above 0.
        throw ost::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
    } else if constexpr (filter_detail::is_crossbreed<Impl>) {
        // A one-byte crossbreed returns unchanged and any other throws, so this storage is never
        // shrunk.
        if (bytes_per_pixel() == 1)
            return;
        throw ost::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
    } else {
        if (bytes_per_pixel() != 1)
            throw ost::exception("ERROR: shrink_from_transparent currently only available for a bpp of 1.");
        shrink_from_transparent_bpp1(*this, radius);
    }
}

template <class Impl>
void image_unified<Impl>::shadow_artificial(float strength, float shadow_blur, float mask_blur, float mask_offset,
                                            float mask_row_blur)
{
    // Asserted before the strength test, so a wrong pixel size is caught even when the strength is
    // 0.
    ost::assertion(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bytes_per_pixel()==4");
    // also returns for a strength that is not a number
    if (!(strength > 0.0f))
        return;
    // For the grey storage the body is compiled out, so only the assertion runs.
    if constexpr (!filter_detail::is_simple1<Impl>) {
        const image_access<pixel_argb> view = filter_detail::shadow_view(*this);
        if (instruction_sets::get().avx2)
            shadow_artificial_avx2(view, strength, shadow_blur, mask_blur, mask_offset, mask_row_blur);
        else
            shadow_artificial_sse2(view, strength, shadow_blur, mask_blur, mask_offset, mask_row_blur);
    }
}

} // namespace ost
