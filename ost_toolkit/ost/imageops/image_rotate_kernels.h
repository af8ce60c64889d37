#pragma once

// The per-pixel rotation arithmetic that the SSE2 and AVX2 units share: the
// scalar columns of both bodies and the 3-byte kind. Baseline SSE2 only; the
// AVX2 body inlines these into its own functions.

// Local
#include "ost/imageops/image_rotate.h"

// SIMD
#include <emmintrin.h>

// STL
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ost
{
namespace rotate_kernels
{
namespace detail
{
// max first, so a NaN position becomes the lower bound (MAXSS returns its
// second operand when one is NaN); the vector bodies clamp the same way.
inline float clamp_position(float value, float low, float high)
{
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(value), _mm_set_ss(low)), _mm_set_ss(high)));
}

// Round to nearest, exact halves to even (the processor's default mode).
inline int round_even(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}

inline std::uint32_t load_word(const unsigned char* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

inline int limit(int value, int high)
{
    return value < 0 ? 0 : (value > high ? high : value);
}
inline int limit(long long value, int high)
{
    return value < 0 ? 0 : (value > high ? high : int(value));
}

struct frame
{
    float c = 1.0f;
    float s = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
    float max_x = 0.0f; // width - 1
    float max_y = 0.0f;
    float edge_x = 0.0f; // width: whole bilinear positions are limited to -1 .. width
    float edge_y = 0.0f;

    explicit frame(const job& rotation)
    {
        c = std::cos(rotation.radians);
        s = std::sin(rotation.radians);
        cx = 0.5f * float(rotation.width);
        cy = 0.5f * float(rotation.height);
        max_x = float(rotation.width - 1);
        max_y = float(rotation.height - 1);
        edge_x = float(rotation.width);
        edge_y = float(rotation.height);
    }
};

// Row terms, once per row.
struct row_terms
{
    float s_dy;
    float c_dy;
};

inline row_terms terms_of_row(const frame& f, int y)
{
    const float dy = float(y) - f.cy;
    return row_terms{f.s * dy, f.c * dy};
}

// Source position of destination column x; every product and sum rounded on its own.
inline void source_position(const frame& f, const row_terms& row, int x, float& sx, float& sy)
{
    const float dx = float(x) - f.cx;
    const float c_dx = f.c * dx;
    const float s_dx = f.s * dx;
    sx = (c_dx + row.s_dy) + f.cx;
    sy = (row.c_dy - s_dx) + f.cy;
}

struct bilinear_position
{
    std::ptrdiff_t row0, row1; // byte offsets of the two rows
    int col0, col1;
    float fx, fy;
};

// A position that is not a finite number: NaN becomes -1, infinities the
// nearer of -1 and the edge, as the vector bodies treat them.
inline float finite_position(float value, float edge)
{
    return std::isfinite(value) ? value : clamp_position(value, -1.0f, edge);
}

// Positions outside the image keep their own weights: only the neighbours are
// limited to the image, so exact halves outside weigh as they do inside.
inline bilinear_position bilinear_at(const job& rotation, const frame& f, float sx, float sy)
{
    const float px = finite_position(sx, f.edge_x);
    const float py = finite_position(sy, f.edge_y);
    const float floor_x = std::floor(px);
    const float floor_y = std::floor(py);
    // Limited before the conversion, and converted to 64 bits: a float edge
    // of a width near INT_MAX rounds up to 2^31.
    const long long x0 = static_cast<long long>(clamp_position(floor_x, -1.0f, f.edge_x));
    const long long y0 = static_cast<long long>(clamp_position(floor_y, -1.0f, f.edge_y));
    bilinear_position p;
    p.fx = px - floor_x;
    p.fy = py - floor_y;
    p.col0 = limit(x0, rotation.width - 1);
    p.col1 = limit(x0 + 1, rotation.width - 1);
    p.row0 = std::ptrdiff_t(limit(y0, rotation.height - 1)) * rotation.source_stride;
    p.row1 = std::ptrdiff_t(limit(y0 + 1, rotation.height - 1)) * rotation.source_stride;
    return p;
}

// One channel: (1 - fx)((1 - fy)p00 + fy p01) + fx((1 - fy)p10 + fy p11).
inline int interpolate(float p00, float p01, float p10, float p11, float fx, float fy)
{
    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    const float left = gy * p00 + fy * p01;
    const float right = gy * p10 + fy * p11;
    const float value = gx * left + fx * right;
    return limit(round_even(value), 255);
}

// The 3-byte kind: every weighted term made whole on its own.
inline int whole(float term)
{
    return int(std::floor(double(term) + 0.5));
}
inline int interpolate_two_stage(int p00, int p01, int p10, int p11, float fx, float fy)
{
    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    int a = whole(float(p00) * gy) + whole(float(p01) * fy);
    int b = whole(float(p10) * gy) + whole(float(p11) * fy);
    a = a > 255 ? 255 : a;
    b = b > 255 ? 255 : b;
    const int v = whole(float(a) * gx) + whole(float(b) * fx);
    return v > 255 ? 255 : v;
}

// One destination pixel, any pixel size.
inline void rotate_pixel(const job& rotation, const frame& f, const row_terms& row, int x, unsigned char* out)
{
    float sx, sy;
    source_position(f, row, x, sx, sy);
    const int n = rotation.bytes_per_pixel;
    if (!rotation.bilinear) {
        const int xi = round_even(clamp_position(sx, 0.0f, f.max_x));
        const int yi = round_even(clamp_position(sy, 0.0f, f.max_y));
        std::memcpy(out, rotation.source + std::ptrdiff_t(yi) * rotation.source_stride + std::ptrdiff_t(xi) * n, n);
        return;
    }
    const bilinear_position p = bilinear_at(rotation, f, sx, sy);
    const unsigned char* p00 = rotation.source + p.row0 + std::ptrdiff_t(p.col0) * n;
    const unsigned char* p01 = rotation.source + p.row1 + std::ptrdiff_t(p.col0) * n;
    const unsigned char* p10 = rotation.source + p.row0 + std::ptrdiff_t(p.col1) * n;
    const unsigned char* p11 = rotation.source + p.row1 + std::ptrdiff_t(p.col1) * n;
    for (int k = 0; k < n; ++k) {
        if (n == 3)
            out[k] = static_cast<unsigned char>(interpolate_two_stage(p00[k], p01[k], p10[k], p11[k], p.fx, p.fy));
        else
            out[k] = static_cast<unsigned char>(
                interpolate(float(p00[k]), float(p01[k]), float(p10[k]), float(p11[k]), p.fx, p.fy));
    }
}

inline void rotate_pixels(const job& rotation, const frame& f, const row_terms& row, int first_x, int end_x,
                          unsigned char* out_row)
{
    for (int x = first_x; x < end_x; ++x)
        rotate_pixel(rotation, f, row, x, out_row + std::ptrdiff_t(x) * rotation.bytes_per_pixel);
}
}
}
}
