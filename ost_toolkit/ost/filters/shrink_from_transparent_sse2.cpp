// Shrink from transparent: the per-pixel paths, which are the SSE2 bodies.

#include "ost/filters/shrink_from_transparent_kernels.h"

namespace ost
{
namespace filter_detail
{

// Positions below 0 and above n - 1 count as repeats of the first and last position, through the
// span's below and above counts. The sum is kept in long long and capped to fit an int.
int zero_initial_count(const unsigned char* line, std::ptrdiff_t step, int n, int start, int radius)
{
    clamped_span span =
        clamp_span(static_cast<long long>(start) - radius, static_cast<long long>(start) + radius - 1, n);
    long long count = (line[0] == 0 ? span.below : 0) + (line[(n - 1) * step] == 0 ? span.above : 0);
    for (int p = span.lo; p <= span.hi; ++p)
        count += line[p * step] == 0;
    return static_cast<int>(std::min<long long>(count, 0x7fffffff));
}

// For width 5, radius 1 and in = {1, 0, 1, 1, 1}, the starting count is 0. Adding before the test
// and removing after it gives out = {0, 0, 0, 255, 255}, since x = 0, 1 and 2 each see the 0 at x
// = 1.
void shrink_row_scalar(const unsigned char* in, unsigned char* out, int width, int radius)
{
    int zeros = zero_initial_count(in, 1, width, 0, radius);
    for (int x = 0; x < width; ++x) {
        zeros += in[std::min(x + radius, width - 1)] == 0;
        out[x] = zeros == 0 ? 255 : 0;
        zeros -= in[std::max(x - radius, 0)] == 0;
    }
}

void shrink_columns_scalar(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1, int y2)
{
    const int height = src.height;
    for (int x = x1; x <= x2; ++x) {
        int zeros = zero_initial_count(src.data + x, src.stride, height, y1, radius);
        for (int y = y1; y <= y2; ++y) {
            zeros += src.row(std::min(y + radius, height - 1))[x] == 0;
            // Only zeros are written; a pixel whose window holds no zero keeps what dst already
            // had.
            if (zeros > 0)
                dst.row(y)[x] = 0;
            zeros -= src.row(std::max(y - radius, 0))[x] == 0;
        }
    }
}

} // namespace filter_detail

using namespace filter_detail;

void shrink_rows_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int y1, int y2)
{
    radius = shrink_radius(radius, src.width);
    for (int y = y1; y <= y2; ++y)
        shrink_row_scalar(src.row(y), dst.row(y), src.width, radius);
}

void shrink_columns_bpp1_sse2(const filter_plane& src, const filter_plane& dst, int radius, int x1, int x2, int y1,
                              int y2)
{
    radius = shrink_radius(radius, src.height);
    shrink_columns_scalar(src, dst, radius, x1, x2, y1, y2);
}

} // namespace ost
