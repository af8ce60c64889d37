#pragma once

// Band kernels of the shrink from transparent (one byte per pixel). The row
// pass marks 255 where a row window holds no zero, else 0; the column pass
// zeroes the image where a column window of those marks holds a zero. The
// four-byte members reuse the blur of transparent neighbours' kernels.

#include "ost/filters/filter_plane.h"

namespace ost
{

void shrink_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void shrink_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                              int y2);
void shrink_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void shrink_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                              int y2);

namespace filter_detail
{
// A window of radius n or more holds a whole line of n positions, so a larger
// radius gives the same marks; limiting it keeps every position in an int.
inline int shrink_radius(int radius, int n)
{
    return radius < n ? radius : n;
}
// Zeros among positions start-r .. start+r-1 of a line, clamped to 0..n-1.
int zero_initial_count(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius);
void shrink_row_scalar(const unsigned char* in, unsigned char* out, int width, int radius);
void shrink_columns_scalar(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                           int y2);
} // namespace filter_detail

} // namespace ost
