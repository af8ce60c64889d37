#pragma once

// Box blur: a separable moving average over 2 x radius + 1 pixels with the
// edge pixels repeated, on images of one or four bytes per pixel (each byte
// a channel of its own). The dispatchers check the image, skip a radius of 0
// or below and run the AVX2 body when the instruction-set probe reports
// AVX2, else the SSE2 body. All of them block until the image is done.

#include "ost/core/assertion.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"

namespace ost
{

class image_freeimage;

void blur_box_bpp1_sse2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool rows, bool columns);
void blur_box_bpp1_avx2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool rows, bool columns);
void blur_box_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool rows,
                                bool columns);
void blur_box_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool rows,
                                bool columns);
void blur_box_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool rows, bool columns);
void blur_box_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool rows, bool columns);
void blur_box_bpp4_sse2_freeimage(image_unified<image_freeimage>& img, int radius, bool rows, bool columns);
void blur_box_bpp4_avx2_freeimage(image_unified<image_freeimage>& img, int radius, bool rows, bool columns);

template <class Impl>
void blur_box_bpp1(image_unified<Impl>& img, int radius, bool rows, bool columns)
{
    static_assert(std::is_same<Impl, image_simple<1, unsigned char>>::value, "one-byte box blur: image_simple<1> only");
    ost::assertion(img.bytes_per_pixel() == 1 || img.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__,
                   "img.bytes_per_pixel()==1||img.bytes_per_pixel()==4");
    if (radius <= 0)
        return;
    if (instruction_sets::get().avx2)
        blur_box_bpp1_avx2(img, radius, rows, columns);
    else
        blur_box_bpp1_sse2(img, radius, rows, columns);
}

template <class Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius, bool rows, bool columns)
{
    ost::assertion(img.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==4");
    if (radius <= 0)
        return;
    const bool avx2 = instruction_sets::get().avx2;
    if constexpr (std::is_same<Impl, image_simple<4, unsigned char>>::value) {
        avx2 ? blur_box_bpp4_avx2_simple4(img, radius, rows, columns)
             : blur_box_bpp4_sse2_simple4(img, radius, rows, columns);
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        avx2 ? blur_box_bpp4_avx2_crossbreed(img, radius, rows, columns)
             : blur_box_bpp4_sse2_crossbreed(img, radius, rows, columns);
    } else {
        static_assert(std::is_same<Impl, image_freeimage>::value,
                      "four-byte box blur: simple4, crossbreed or FreeImage");
        avx2 ? blur_box_bpp4_avx2_freeimage(img, radius, rows, columns)
             : blur_box_bpp4_sse2_freeimage(img, radius, rows, columns);
    }
}

} // namespace ost
