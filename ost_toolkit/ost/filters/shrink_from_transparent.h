#pragma once

// Shrink from transparent: the one-byte members set to 0 every pixel whose
// square window of side 2 x radius + 1 (clamped to the image) holds a 0; the
// others keep their value. The four-byte members compute what the four-byte
// blur of transparent neighbours computes. The dispatchers check the image,
// skip a radius of 0 or below and pick the body by the instruction-set probe.

#include "ost/core/assertion.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"

namespace ost
{

class image_freeimage;

void shrink_from_transparent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void shrink_from_transparent_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void shrink_from_transparent_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void shrink_from_transparent_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void shrink_from_transparent_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius);

template <class Impl>
void shrink_from_transparent_bpp1(image_unified<Impl>& img, int radius)
{
    ost::assertion(img.bytes_per_pixel() == 1, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==1");
    if (radius <= 0)
        return;
    const bool avx2 = instruction_sets::get().avx2;
    if constexpr (std::is_same<Impl, image_simple<1, unsigned char>>::value) {
        avx2 ? shrink_from_transparent_bpp1_avx2_simple1(img, radius)
             : shrink_from_transparent_bpp1_sse2_simple1(img, radius);
    } else {
        static_assert(std::is_same<Impl, image_freeimage>::value, "shrink_from_transparent_bpp1: unsupported storage");
        avx2 ? shrink_from_transparent_bpp1_avx2_freeimage(img, radius)
             : shrink_from_transparent_bpp1_sse2_freeimage(img, radius);
    }
}

template <class Impl>
void shrink_from_transparent_bpp4(image_unified<Impl>& img, int radius)
{
    ost::assertion(img.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==4");
    if (radius <= 0)
        return;
    const bool avx2 = instruction_sets::get().avx2;
    if constexpr (std::is_same<Impl, image_simple<4, unsigned char>>::value) {
        avx2 ? shrink_from_transparent_bpp4_avx2_simple4(img, radius)
             : shrink_from_transparent_bpp4_sse2_simple4(img, radius);
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        avx2 ? shrink_from_transparent_bpp4_avx2_crossbreed(img, radius)
             : shrink_from_transparent_bpp4_sse2_crossbreed(img, radius);
    } else {
        static_assert(std::is_same<Impl, image_freeimage>::value, "shrink_from_transparent_bpp4: unsupported storage");
        avx2 ? shrink_from_transparent_bpp4_avx2_freeimage(img, radius)
             : shrink_from_transparent_bpp4_sse2_freeimage(img, radius);
    }
}

} // namespace ost
