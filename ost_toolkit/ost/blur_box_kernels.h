#pragma once

// Band kernels of the box blur over raw pixel memory. Each writes the pixels
// of its band only and reads only its source plane. `_avx2` kernels must be
// called only when the instruction-set probe reports AVX2.

#include "ost/filter_plane.h"

namespace ost {

// Rows pass: rows y1..y2 (inclusive), every column, source to destination.
void blur_box_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);
void blur_box_rows_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2);

// Columns pass: columns x1..x2 over rows y1..y2 (inclusive).
void blur_box_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2);
void blur_box_columns_bpp1_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2);
void blur_box_columns_bpp4_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2);
void blur_box_columns_bpp4_avx2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2);

namespace filter_detail {

// The scalar paths shared by both instruction sets.
void blur_box_row_scalar_bpp1(const unsigned char* src, unsigned char* dst, int width, int radius, float factor);
// Byte columns bx1..bx2 of the rows y1..y2; `pixel_bytes` apart in a row is the same channel.
void blur_box_columns_scalar(const filter_plane& src, const filter_plane& dst, int radius, int bx1, int bx2,
                             int y1, int y2, bool integer_path);
// Window sum at line start s (positions s-r .. s+r-1) of elements `step` bytes apart.
int box_initial_sum(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius);

}  // namespace filter_detail
}  // namespace ost
