#pragma once

// Band kernels of the box blur over raw pixel memory. Each writes the pixels
// of its band only and reads only its source plane. `_avx2` kernels must be
// called only when the instruction-set probe reports AVX2.

#include "ost/filters/filter_plane.h"

namespace ost
{

// Rows pass: rows y1..y2 (inclusive), every column, source to destination.
void blur_box_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);

// Columns pass: columns x1..x2 over rows y1..y2 (inclusive).
void blur_box_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2);
void blur_box_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2);
void blur_box_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2);
void blur_box_columns_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                                int y2);

namespace filter_detail
{

// The per-pixel paths shared by both instruction sets, for every radius:
// positions and window sums in 64 bits.
// One line: positions first..last of n elements `in_step` bytes apart, the
// results `out_step` bytes apart.
void blur_box_line(const unsigned char* in, std::ptrdiff_t in_step, unsigned char* out, std::ptrdiff_t out_step, int n,
                   int first, int last, int radius, box_conversion how);
void blur_box_row_scalar_bpp1(const unsigned char* src, unsigned char* dst, int width, int radius);
// Rows y1..y2, every byte a channel of its own (4-byte pixels: four interleaved lines).
void blur_box_rows_per_pixel(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2,
                             int pixel_bytes, box_conversion how);
// Byte columns bx1..bx2 of the rows y1..y2; `pixel_bytes` apart in a row is the same channel.
void blur_box_columns_scalar(const filter_plane& src, const filter_plane& dst, int radius, int bx1, int bx2, int y1,
                             int y2, box_conversion how);
// Window sum at line start s (positions s-r .. s+r-1) of elements `step` bytes apart.
long long box_initial_sum_64(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius);
// The same for the vector code, whose radius is at most max_vector_radius.
int box_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius);

} // namespace filter_detail
} // namespace ost
