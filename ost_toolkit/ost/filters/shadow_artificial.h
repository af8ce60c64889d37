#pragma once

// Artificial drop shadow: darkens a 32-bit image by its alpha and adds a soft
// shadow, made from the alpha itself, to the alpha channel. The four values
// after the strength are fractions of the larger of width and height. Each
// body keeps a pool of two workers for its two chains of blurs and waits until
// that pool is idle; it prints its step timers on standard output.

#include "ost/image/pixel.h"

namespace ost
{

void shadow_artificial_sse2(image_access<pixel_argb> view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_row_blur);
void shadow_artificial_avx2(image_access<pixel_argb> view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_row_blur);

} // namespace ost
