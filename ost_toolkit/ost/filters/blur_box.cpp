// Box blur bodies: the filter frame with the box blur's band kernels.

#include "ost/filters/blur_box.h"
#include "ost/filters/blur_box_kernels.h"
#include "ost/filters/filter_frame.h"

namespace ost
{

using filter_detail::box_body;

// SSE2 body for one-byte images, picked by blur_box_bpp1 when the probe reports no AVX2. It and
// its AVX2 twin differ only in the last argument passed to box_body.
void blur_box_bpp1_sse2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 1, false);
}
void blur_box_bpp1_avx2(image_unified<image_simple<1, unsigned char>>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 1, true);
}
// Four-byte bodies pass 4 where the one-byte ones pass 1. Each image type gets its own pair, so
// box_body is instantiated for that type.
void blur_box_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, false);
}
void blur_box_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, true);
}
// The crossbreed pair, reached from the second branch of blur_box_bpp4.
void blur_box_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, false);
}
void blur_box_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, true);
}

} // namespace ost
