// blur of image_unified: the stack blur (a separable triangle kernel with
// running sums) of 4-byte pixels, all four channels, on the calling thread.
//
// The window's pixels are found from their clamped positions instead of a
// stack of 2r + 1 entries, and the start sums of the repeated edge pixels are
// computed in closed form, so time and memory do not grow with the radius;
// the sums are those of the classic algorithm, bit for bit.

// Local
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/timer.h"

// STL
#include <algorithm>
#include <cstdint>
#include <vector>

namespace ost
{
namespace
{
// Radii up to this keep every sum of 255 x (r + 1)² within 64 bits.
constexpr long long radius_for_64_bit_sums = 100000000;
// The lookup table dv[i] = i / divsum is used while it stays small.
constexpr long long largest_table_divsum = 4096;

template <class Sum>
struct divider
{
    Sum divsum;
    std::vector<std::uint8_t> table; // empty: divide

    explicit divider(long long radius) : divsum(Sum(radius + 1) * Sum(radius + 1))
    {
        if (divsum <= Sum(largest_table_divsum)) {
            table.resize(std::size_t(256 * divsum));
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = std::uint8_t(i / std::size_t(divsum));
        }
    }
    std::uint8_t operator()(Sum sum) const
    {
        return table.empty() ? std::uint8_t(sum / divsum) : table[std::size_t(sum)];
    }
};

// One line of `length` 4-byte pixels, `in_step` and `out_step` bytes apart.
template <class Sum>
void blur_line(const unsigned char* in, std::ptrdiff_t in_step, long long length, unsigned char* out,
               std::ptrdiff_t out_step, long long radius, const divider<Sum>& divide)
{
    auto pixel = [&](long long index) { return in + index * in_step; };
    const long long last_index = length - 1;
    Sum sum[4] = {};
    Sum in_sum[4] = {};
    Sum out_sum[4] = {};
    // Positions -r .. 0 all read pixel 0, with weights 1 .. r + 1.
    const unsigned char* first = pixel(0);
    for (int k = 0; k < 4; ++k) {
        sum[k] += Sum(first[k]) * (Sum(radius + 1) * Sum(radius + 2) / 2);
        out_sum[k] += Sum(first[k]) * Sum(radius + 1);
    }
    // Positions 1 .. r: their own pixels up to the last, then the last repeated.
    const long long own = std::min(radius, last_index);
    for (long long i = 1; i <= own; ++i) {
        const unsigned char* p = pixel(i);
        for (int k = 0; k < 4; ++k) {
            sum[k] += Sum(p[k]) * Sum(radius + 1 - i);
            in_sum[k] += Sum(p[k]);
        }
    }
    const long long repeated = radius - own;
    if (repeated > 0) {
        const unsigned char* p = pixel(last_index);
        for (int k = 0; k < 4; ++k) {
            sum[k] += Sum(p[k]) * (Sum(repeated) * Sum(repeated + 1) / 2);
            in_sum[k] += Sum(p[k]) * Sum(repeated);
        }
    }
    for (long long x = 0; x < length; ++x) {
        unsigned char* o = out + x * out_step;
        const unsigned char* leaving = pixel(std::max(x - radius, 0LL));
        const unsigned char* entering = pixel(std::min(x + radius + 1, last_index));
        const unsigned char* moving = pixel(std::min(x + 1, last_index));
        for (int k = 0; k < 4; ++k) {
            o[k] = divide(sum[k]);
            sum[k] -= out_sum[k];
            out_sum[k] -= leaving[k];
            in_sum[k] += entering[k];
            sum[k] += in_sum[k];
            out_sum[k] += moving[k];
            in_sum[k] -= moving[k];
        }
    }
}

template <class Sum>
void stack_blur(const image_plane& pixels, long long radius)
{
    const std::size_t width = std::size_t(pixels.width);
    const std::size_t height = std::size_t(pixels.height);
    std::vector<unsigned char> rows(width * height * 4); // the row pass's result
    const divider<Sum> divide(radius);
    const std::ptrdiff_t row_bytes = std::ptrdiff_t(width) * 4;
    for (std::size_t y = 0; y < height; ++y)
        blur_line<Sum>(pixels.row(int(y)), 4, (long long)width, rows.data() + y * width * 4, 4, radius, divide);
    for (std::size_t x = 0; x < width; ++x)
        blur_line<Sum>(rows.data() + x * 4, row_bytes, (long long)height, pixels.data + x * 4, pixels.stride, radius,
                       divide);
}

template <class Impl>
bool blurrable(const image_unified<Impl>& image)
{
    return image.bytes_per_pixel() == 4;
}
bool blurrable(const image_unified<image_freeimage>& image)
{
    return !image.bitmap || image.bytes_per_pixel() == 4;
}
bool blurrable(const image_unified<image_crossbreed>& image)
{
    return image.isNull() || image.depth() == 32;
}
}

template <class Impl>
void image_unified<Impl>::blur(int radius)
{
    timer clock("blur", true);
    if (radius <= 0)
        return;
    if (!blurrable(*this))
        throw ost::exception("ERROR: blur needs an image of 4 bytes per pixel.");
    const image_plane pixels = writable_plane();
    if (pixels.empty())
        return;
    if (radius <= radius_for_64_bit_sums)
        stack_blur<std::uint64_t>(pixels, radius);
    else
        stack_blur<unsigned __int128>(pixels, radius);
}

template void image_unified<image_simple<1, unsigned char>>::blur(int);
template void image_unified<image_simple<3, unsigned char>>::blur(int);
template void image_unified<image_simple<4, unsigned char>>::blur(int);
template void image_unified<image_freeimage>::blur(int);
template void image_unified<image_crossbreed>::blur(int);
}
