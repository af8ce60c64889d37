#pragma once

// Local
#include "ost/image/image_plane.h"

// Qt
#include <QRect>

// STL
#include <algorithm>
#include <cstring>

namespace ost
{
// Band kernels of correct_orientation, over raw planes of 1, 3 or 4 bytes per
// pixel. Pixels are copied whole with memcpy, so no kernel depends on
// type-based aliasing. Each band writes only destination rows that no other
// band writes and never reads the destination.
//
// Codes 2 to 4: `band` is a band of the source rectangle (W x H destination).
// Codes 5 to 8: `band` is a band of the destination rectangle (H x W), and
// destination pixel (u, v) of the band takes source pixel (v, u).
namespace orientation_kernels
{
template <int Bytes>
inline void copy_pixel(unsigned char* to, const unsigned char* from)
{
    std::memcpy(to, from, Bytes);
}

template <int Bytes>
inline void reverse_row(unsigned char* to, const unsigned char* from, int first, int last, int width)
{
    // Source columns first..last go to columns width-1-x.
    unsigned char* out = to + std::ptrdiff_t(width - 1 - first) * Bytes;
    const unsigned char* in = from + std::ptrdiff_t(first) * Bytes;
    for (int x = first; x <= last; ++x, in += Bytes, out -= Bytes)
        copy_pixel<Bytes>(out, in);
}

// Codes 2 (mirror left to right), 3 (rotate 180) and 4 (mirror top to bottom).
template <int Code, int Bytes>
void mirror_band(const image_plane& source, const image_plane& destination, QRect band)
{
    static_assert(Code >= 2 && Code <= 4, "mirror codes are 2 to 4");
    const int width = source.width;
    const int height = source.height;
    const int x1 = std::max(band.left(), 0);
    const int x2 = std::min(band.right(), width - 1);
    const int y1 = std::max(band.top(), 0);
    const int y2 = std::min(band.bottom(), height - 1);
    if (x2 < x1 || y2 < y1)
        return;
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* in = source.row(y);
        unsigned char* out = destination.row(Code == 2 ? y : height - 1 - y);
        if (Code == 4)
            std::memcpy(out + std::ptrdiff_t(x1) * Bytes, in + std::ptrdiff_t(x1) * Bytes,
                        std::size_t(x2 - x1 + 1) * Bytes);
        else
            reverse_row<Bytes>(out, in, x1, x2, width);
    }
}

// Codes 5 (transpose), 6 (rotate 90 counter-clockwise), 7 (transverse) and
// 8 (rotate 90 clockwise). Destination row v and column u take source pixel
// (v, u) and land at row v or W-1-v, column u or H-1-u. The band is walked
// in square tiles so that both the source rows and the destination rows
// a tile touches stay in the cache.
template <int Code, int Bytes>
void transpose_band(const image_plane& source, const image_plane& destination, QRect band)
{
    static_assert(Code >= 5 && Code <= 8, "transpose codes are 5 to 8");
    constexpr int tile = Bytes == 1 ? 64 : 32;
    const int source_width = source.width; // W, the destination's height
    const int source_height = source.height; // H, the destination's width
    const int u1 = std::max(band.left(), 0);
    const int u2 = std::min(band.right(), source_height - 1);
    const int v1 = std::max(band.top(), 0);
    const int v2 = std::min(band.bottom(), source_width - 1);
    if (u2 < u1 || v2 < v1)
        return;
    constexpr bool flip_rows = Code == 6 || Code == 7; // row W-1-v
    constexpr bool flip_columns = Code == 7 || Code == 8; // column H-1-u
    for (int v0 = v1; v0 <= v2; v0 += tile) {
        const int v_end = std::min(v0 + tile - 1, v2);
        for (int u0 = u1; u0 <= u2; u0 += tile) {
            const int u_end = std::min(u0 + tile - 1, u2);
            for (int v = v0; v <= v_end; ++v) {
                unsigned char* out_row = destination.row(flip_rows ? source_width - 1 - v : v);
                const unsigned char* in = source.row(u0) + std::ptrdiff_t(v) * Bytes;
                if (flip_columns) {
                    unsigned char* out = out_row + std::ptrdiff_t(source_height - 1 - u0) * Bytes;
                    for (int u = u0; u <= u_end; ++u, in += source.stride, out -= Bytes)
                        copy_pixel<Bytes>(out, in);
                } else {
                    unsigned char* out = out_row + std::ptrdiff_t(u0) * Bytes;
                    for (int u = u0; u <= u_end; ++u, in += source.stride, out += Bytes)
                        copy_pixel<Bytes>(out, in);
                }
            }
        }
    }
}

using band_function = void (*)(const image_plane& source, const image_plane& destination, QRect band);

// The kernel of one code for a pixel size; null for a code outside 2 to 8 or
// a pixel size other than 1, 3 or 4.
template <int Bytes>
band_function select(int code)
{
    switch (code) {
    case 2:
        return &mirror_band<2, Bytes>;
    case 3:
        return &mirror_band<3, Bytes>;
    case 4:
        return &mirror_band<4, Bytes>;
    case 5:
        return &transpose_band<5, Bytes>;
    case 6:
        return &transpose_band<6, Bytes>;
    case 7:
        return &transpose_band<7, Bytes>;
    case 8:
        return &transpose_band<8, Bytes>;
    default:
        return nullptr;
    }
}

inline band_function select(int bytes_per_pixel, int code)
{
    switch (bytes_per_pixel) {
    case 1:
        return select<1>(code);
    case 3:
        return select<3>(code);
    case 4:
        return select<4>(code);
    default:
        return nullptr;
    }
}
}
}
