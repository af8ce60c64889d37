#pragma once

// Band kernels of the blur of transparent neighbours over raw pixel memory.
// Row passes read the image and write the temporary; column passes read the
// temporary and write the image. `_avx2` kernels need AVX2.

#include "ost/filters/filter_plane.h"

namespace ost
{

struct blur_transparent_constants
{
    explicit blur_transparent_constants(int radius);
    long long total; // 255 x (2r+1), beyond 32 bits above max_vector_radius
    float k1; // one byte: row mean factor
    float half; // one byte: 0.5 x total
    float k2; // one byte: column factor
    long long middle; // four bytes: int(0.5f x total)
    float l; // four bytes: 255 / (total - middle)
};

// One byte per pixel: every pixel per pixel (the AVX2 names run the same code).
void blur_transparent_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_transparent_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2);
void blur_transparent_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_transparent_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2);

// Four bytes per pixel: only the alpha byte changes.
void blur_transparent_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_transparent_rows_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_transparent_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2);
void blur_transparent_columns_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                        int y1, int y2);

namespace filter_detail
{
// Per-pixel paths shared by both instruction sets, for every radius (64-bit
// positions and sums). `rounded` gives the vector code's conversion, which
// radii above max_vector_radius compute per pixel.
void blur_transparent_row_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int y,
                                      const blur_transparent_constants& c, bool rounded = false);
void blur_transparent_columns_scalar_bpp4(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2,
                                          int y1, int y2, const blur_transparent_constants& c, bool rounded = false);
// For the vector code, whose radius is at most max_vector_radius.
int alpha_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius);
} // namespace filter_detail

} // namespace ost
