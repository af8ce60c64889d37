#pragma once

// Local
#include "ost/image/image_plane.h"
#include "ost/image/pixel.h"

// Qt
#include <QRect>

// STL
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ost
{
// Pixel kernels of gamma, adjust_black_white and pack. The range kernels visit
// every pixel from begin up to end (byte addresses as the pixel-range form of
// the band runner hands them over), stepping by the pixel size. In four-byte
// pixels bytes 0, 1, 2 are blue, green, red; in eight-byte pixels the colour
// words sit at byte offsets 0, 2, 4. Alpha is never changed.
namespace tone_kernels
{
constexpr int histogram_limit = 196604;
constexpr int histogram_bins = histogram_limit + 1;

// One byte per pixel: v <- table[v].
inline void gamma_1(unsigned char* begin, unsigned char* end, const unsigned char* table)
{
    for (unsigned char* p = begin; p < end; ++p)
        *p = table[*p];
}

// Four bytes per pixel: red, green, blue (offsets 2, 1, 0) through the table.
inline void gamma_4(unsigned char* begin, unsigned char* end, const unsigned char* table)
{
    for (unsigned char* p = begin; p + 4 <= end; p += 4) {
        p[2] = table[p[2]];
        p[1] = table[p[1]];
        p[0] = table[p[0]];
    }
}

// Eight bytes per pixel: the words at offsets 4, 2, 0 take the low 16 bits of
// the int table entry.
inline void gamma_8(unsigned char* begin, unsigned char* end, const int* table)
{
    for (unsigned char* p = begin; p + 8 <= end; p += 8)
        for (int offset : {4, 2, 0})
            store_u16(p + offset, static_cast<std::uint16_t>(table[load_u16(p + offset)] & 0xffff));
}

// (v - black) * scale in single precision, truncated toward zero, clamped.
inline int level(int value, float black, float scale, int top)
{
    const float stretched = (float(value) - black) * scale;
    // Compare as float first: a huge value would overflow the int conversion.
    if (!(stretched > 0.0f))
        return 0;
    if (stretched >= float(top))
        return top;
    return std::min(int(stretched), top);
}

inline void levels_4(unsigned char* begin, unsigned char* end, float black, float scale)
{
    for (unsigned char* p = begin; p + 4 <= end; p += 4)
        for (int offset : {2, 1, 0})
            p[offset] = static_cast<unsigned char>(level(p[offset], black, scale, 255));
}

inline void levels_8(unsigned char* begin, unsigned char* end, float black, float scale)
{
    for (unsigned char* p = begin; p + 8 <= end; p += 8)
        for (int offset : {4, 2, 0})
            store_u16(p + offset, static_cast<std::uint16_t>(level(load_u16(p + offset), black, scale, 65535)));
}

// Counts the sum of the three colour words of every pixel into a private
// histogram (the sum capped at `limit`), then adds it to the shared one of
// histogram_bins ints under the operation's mutex. Throws std::bad_alloc when
// the private histogram cannot be allocated.
inline void histogram_8(const unsigned char* begin, const unsigned char* end, int limit, std::mutex& mutex,
                        int* shared_histogram)
{
    std::vector<int> counts(histogram_bins, 0);
    for (const unsigned char* p = begin; p + 8 <= end; p += 8) {
        const int sum = int(load_u16(p)) + int(load_u16(p + 2)) + int(load_u16(p + 4));
        ++counts[std::size_t(std::min(sum, limit))];
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (int bin = 0; bin < histogram_bins; ++bin)
        shared_histogram[bin] += counts[std::size_t(bin)];
}

// Four-byte image: for every pixel of the band, the red byte (offset 2) takes
// red's byte when red has the image's size, the green byte (offset 1) green's
// byte when green has it. Blue and alpha stay.
inline void pack_4(const image_plane& image, const image_plane& red, const image_plane& green, QRect band)
{
    const bool use_red = red.width == image.width && red.height == image.height && red.data;
    const bool use_green = green.width == image.width && green.height == image.height && green.data;
    if (!use_red && !use_green)
        return;
    const int x1 = std::max(band.left(), 0);
    const int x2 = std::min(band.right(), image.width - 1);
    const int y1 = std::max(band.top(), 0);
    const int y2 = std::min(band.bottom(), image.height - 1);
    for (int y = y1; y <= y2; ++y) {
        unsigned char* out = image.row(y);
        const unsigned char* red_row = use_red ? red.row(y) : nullptr;
        const unsigned char* green_row = use_green ? green.row(y) : nullptr;
        for (int x = x1; x <= x2; ++x) {
            if (red_row)
                out[4 * x + 2] = red_row[x];
            if (green_row)
                out[4 * x + 1] = green_row[x];
        }
    }
}
}
}
