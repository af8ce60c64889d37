#pragma once

#include "ost/image/image_plane.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace ost
{

// Raw pixel memory of one image (the image model's plane): rows top-down,
// `stride` bytes apart (an 8-bit FreeImage scan line may be longer than its width).
using filter_plane = image_plane;

namespace filter_detail
{

// Division rounding towards minus infinity; C++ `/` truncates towards zero.
inline int floor_div(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// How often each position of a line of n elements is read by the positions
// first..last (inclusive) once they are clamped to 0..n-1: `below` times
// element 0, elements lo..hi once each, `above` times element n-1.
struct clamped_span
{
    long long below = 0;
    int lo = 0;
    int hi = -1;
    long long above = 0;
};

// The largest radius whose window sums of bytes fit the vector code's 32-bit
// lanes (255 x (2r + 1) <= INT_MAX). Above it the bodies compute the pixels
// they would compute in vectors by per-pixel code with 64-bit sums and the
// vector code's rounding, so every radius up to INT_MAX has its result.
constexpr int max_vector_radius = (INT_MAX / 255 - 1) / 2;

// How an output byte is formed from a window sum S: round(S x f) saturated
// (the vector code), trunc(S x f), or S / (2r + 1) (the integer path).
enum class box_conversion
{
    round_even,
    truncate,
    divide
};

inline clamped_span clamp_span(long long first, long long last, int n)
{
    clamped_span s;
    if (last < first || n <= 0)
        return s;
    if (first < 0)
        s.below = std::min<long long>(last, -1) - first + 1;
    if (last > n - 1)
        s.above = last - std::max<long long>(first, n) + 1;
    long long lo = std::max<long long>(first, 0);
    long long hi = std::min<long long>(last, n - 1);
    if (lo <= hi) {
        s.lo = static_cast<int>(lo);
        s.hi = static_cast<int>(hi);
    }
    return s;
}

} // namespace filter_detail
} // namespace ost
