#pragma once

// Band kernels of the artificial drop shadow. `view` is the 32-bit image
// (bytes B, G, R, A), `shadow` and `mask` one-byte planes of the same size.
// Each kernel covers rows y1..y2 (inclusive). `_avx2` kernels need AVX2.

#include "ost/filters/filter_plane.h"

namespace ost
{

// shadow = alpha of the view
void shadow_copy_alpha(const filter_plane& view, const filter_plane& shadow, int y1, int y2);
// mask(x, y) = shadow(x, y + offset) inside the image, else 0
void shadow_copy_shifted(const filter_plane& shadow, const filter_plane& mask, int offset);
// every non-zero byte becomes 255
void shadow_threshold(const filter_plane& mask);

void shadow_strength_sse2(const filter_plane& shadow, float strength, int y1, int y2);
void shadow_subtract_sse2(const filter_plane& shadow, const filter_plane& mask, int y1, int y2);
void shadow_apply_sse2(const filter_plane& view, const filter_plane& shadow, int y1, int y2);

void shadow_strength_avx2(const filter_plane& shadow, float strength, int y1, int y2);
void shadow_subtract_avx2(const filter_plane& shadow, const filter_plane& mask, int y1, int y2);
void shadow_apply_avx2(const filter_plane& view, const filter_plane& shadow, int y1, int y2);

namespace filter_detail
{
unsigned char shadow_strength_scalar(unsigned char v, float strength);
void shadow_apply_scalar(unsigned char* pixel, unsigned char s);
} // namespace filter_detail

} // namespace ost
