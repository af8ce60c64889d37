// The filters' bodies and the image model's filter methods for the FreeImage
// storage. One-byte members work on 8-bit bitmaps, whose scan lines may be
// longer than their width; their temporary is a 32-bit bitmap used byte by byte.

#include "ost/filters/blur_transparent_adjacent_kernels.h"
#include "ost/filters/filter_frame.h"
#include "ost/filters/image_unified_filters.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/filters/shrink_from_transparent_kernels.h"

namespace ost
{

using filter_detail::box_body;
using filter_detail::two_pass_body;
using freeimage_image = image_unified<image_freeimage>;

// Four bytes per pixel; the last argument chooses box_body's AVX2 path over its SSE2 path.
void blur_box_bpp4_sse2_freeimage(freeimage_image& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, false);
}
void blur_box_bpp4_avx2_freeimage(freeimage_image& img, int radius, bool rows, bool columns)
{
    box_body(img, radius, rows, columns, 4, true);
}

// two_pass_body takes the radius, a timer label, the bytes per pixel and the row and column
// kernels it runs in turn.
void blur_transparent_adjacent_bpp1_sse2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "blur_transparent_adjacent_bpp1 total blur", 1, blur_transparent_rows_bpp1_sse2,
                  blur_transparent_columns_bpp1_sse2);
}
void blur_transparent_adjacent_bpp1_avx2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "blur_transparent_adjacent_bpp1 total blur", 1, blur_transparent_rows_bpp1_avx2,
                  blur_transparent_columns_bpp1_avx2);
}
void blur_transparent_adjacent_bpp4_sse2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "blur_transparent_adjacent_bpp4 total blur", 4, blur_transparent_rows_bpp4_sse2,
                  blur_transparent_columns_bpp4_sse2);
}
void blur_transparent_adjacent_bpp4_avx2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "blur_transparent_adjacent_bpp4 total blur", 4, blur_transparent_rows_bpp4_avx2,
                  blur_transparent_columns_bpp4_avx2);
}

void shrink_from_transparent_bpp1_sse2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp1 total shrink", 1, shrink_rows_bpp1_sse2,
                  shrink_columns_bpp1_sse2);
}
void shrink_from_transparent_bpp1_avx2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp1 total shrink", 1, shrink_rows_bpp1_avx2,
                  shrink_columns_bpp1_avx2);
}
// The four-byte shrink bodies pass the blur_transparent_adjacent row and column kernels under a
// shrink timer label.
void shrink_from_transparent_bpp4_sse2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_sse2,
                  blur_transparent_columns_bpp4_sse2);
}
void shrink_from_transparent_bpp4_avx2_freeimage(freeimage_image& img, int radius)
{
    two_pass_body(img, radius, "shrink_from_transparent_bpp4 total shrink", 4, blur_transparent_rows_bpp4_avx2,
                  blur_transparent_columns_bpp4_avx2);
}

// image_freeimage matches none of the three trait flags, so these instantiations take the generic
// branches, which decide by bytes_per_pixel at run time.
template void image_unified<image_freeimage>::box_blur(int, bool, bool);
template void image_unified<image_freeimage>::blur_transparent_adjacent(int);
template void image_unified<image_freeimage>::shrink_from_transparent(int);
template void image_unified<image_freeimage>::shadow_artificial(float, float, float, float, float);

} // namespace ost
