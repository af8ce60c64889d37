// Bodies of shrink from transparent for the simple and crossbreed storages.

#include "ost/filters/shrink_from_transparent.h"
#include "ost/filters/blur_transparent_adjacent_kernels.h"
#include "ost/filters/shrink_from_transparent_kernels.h"
#include "ost/filters/filter_frame.h"

namespace ost
{

using filter_detail::two_pass_body;

// Every body hands two_pass_body the image, the radius, a label, the bytes per pixel, and a row
// and a column band kernel; the one-byte bodies pass the shrink kernels.
void shrink_from_transparent_bpp1_sse2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp1 total shrink", 1, shrink_rows_bpp1_sse2,
                  shrink_columns_bpp1_sse2);
}
void shrink_from_transparent_bpp1_avx2_simple1(image_unified<image_simple<1, unsigned char>>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp1 total shrink", 1, shrink_rows_bpp1_avx2,
                  shrink_columns_bpp1_avx2);
}
// The four-byte bodies pass the row and column kernels of the blur of transparent neighbours, so
// at four bytes per pixel this filter gives exactly what that blur gives.
void shrink_from_transparent_bpp4_sse2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_sse2,
                  blur_transparent_columns_bpp4_sse2);
}
void shrink_from_transparent_bpp4_avx2_simple4(image_unified<image_simple<4, unsigned char>>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_avx2,
                  blur_transparent_columns_bpp4_avx2);
}
// The crossbreed storage goes through the same two_pass_body with the same four-byte kernels as
// the simple storage; only the image type differs.
void shrink_from_transparent_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_sse2,
                  blur_transparent_columns_bpp4_sse2);
}
void shrink_from_transparent_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_avx2,
                  blur_transparent_columns_bpp4_avx2);
}

} // namespace ost
