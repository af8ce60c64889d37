#pragma once

// Blur of transparent neighbours: every non-transparent pixel (a non-zero byte,
// or a non-zero alpha) gets a value from the square window of side
// 2 x radius + 1 around it, so the rim of the visible area softens; only the
// byte or the alpha changes. The dispatchers check the image, skip a radius
// of 0 or below and pick the AVX2 or SSE2 body by the instruction-set probe.

#include "ost/core/assertion.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"

namespace ost
{

class image_freeimage;

void blur_transparent_adjacent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp1_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp1_avx2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius);
void blur_transparent_adjacent_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius);
void blur_transparent_adjacent_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius);

template <class Impl>
void blur_transparent_adjacent_bpp1(image_unified<Impl>& img, int radius)
{
    ost::assertion(img.bytes_per_pixel() == 1, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==1");
    if (radius <= 0)
        return;
    const bool avx2 = instruction_sets::get().avx2;
    if constexpr (std::is_same<Impl, image_simple<1, unsigned char>>::value) {
        avx2 ? blur_transparent_adjacent_bpp1_avx2_simple1(img, radius)
             : blur_transparent_adjacent_bpp1_sse2_simple1(img, radius);
    } else {
        static_assert(std::is_same<Impl, image_freeimage>::value,
                      "blur_transparent_adjacent_bpp1: unsupported storage");
        avx2 ? blur_transparent_adjacent_bpp1_avx2_freeimage(img, radius)
             : blur_transparent_adjacent_bpp1_sse2_freeimage(img, radius);
    }
}

template <class Impl>
void blur_transparent_adjacent_bpp4(image_unified<Impl>& img, int radius)
{
    ost::assertion(img.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==4");
    if (radius <= 0)
        return;
    const bool avx2 = instruction_sets::get().avx2;
    if constexpr (std::is_same<Impl, image_simple<4, unsigned char>>::value) {
        avx2 ? blur_transparent_adjacent_bpp4_avx2_simple4(img, radius)
             : blur_transparent_adjacent_bpp4_sse2_simple4(img, radius);
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        avx2 ? blur_transparent_adjacent_bpp4_avx2_crossbreed(img, radius)
             : blur_transparent_adjacent_bpp4_sse2_crossbreed(img, radius);
    } else {
        static_assert(std::is_same<Impl, image_freeimage>::value,
                      "blur_transparent_adjacent_bpp4: unsupported storage");
        avx2 ? blur_transparent_adjacent_bpp4_avx2_freeimage(img, radius)
             : blur_transparent_adjacent_bpp4_sse2_freeimage(img, radius);
    }
}

} // namespace ost
