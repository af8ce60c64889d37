// Drawing into image_unified: filled polygons, hard and soft-edged lines and
// polylines, for all five storages, on the pixel memory directly.

// Local
#include "ost/core/assertion.h"
#include "ost/freeimage/image_helpers.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"

// STL
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ost
{
namespace
{
// Refuses, before anything is written, what the kernels cannot address.
template <class Impl>
void check_drawable(const image_unified<Impl>&)
{}
// Reads pixel (0, 0) only when the bitmap has pixels, so its depth check fails before canvas_of
// takes the plane.
template <>
void check_drawable(const image_unified<image_freeimage>& image)
{
    if (image.bitmap && image.width() > 0 && image.height() > 0)
        (void)image.get(0, 0); // the 32-bit assertion
}
// A null image passes; any depth other than 32 bits throws before the plane is taken, so nothing
// is written.
template <>
void check_drawable(const image_unified<image_crossbreed>& image)
{
    if (!image.isNull() && image.depth() != 32)
        throw ost::exception("ERROR: drawing needs an image of 32 bits per pixel.");
}

// Every kernel writes through this: the plane, n bytes per pixel and the colour bytes. at and put
// check no bounds, so callers must keep x and y inside the plane.
struct canvas
{
    image_plane plane;
    int n = 0;
    unsigned char colour[4] = {};

    unsigned char* at(int x, int y) const { return plane.row(y) + std::ptrdiff_t(x) * n; }
    void put(int x, int y) const { std::memcpy(at(x, y), colour, n); }
};

template <class Impl>
canvas canvas_of(image_unified<Impl>& image, const typename image_unified<Impl>::pixel_type& colour)
{
    check_drawable(image);
    canvas c;
    c.plane = image.writable_plane();
    c.n = image.bytes_per_pixel();
    // Copies at most four bytes: a one-byte grey colour sets colour[0] and leaves the other three
    // zero.
    std::memcpy(c.colour, &colour, std::min<std::size_t>(sizeof(colour), 4));
    return c;
}

// Crossings of row y with the polygon's edges, sorted; rounded or cut toward zero.
void crossings_of_row(const std::vector<QPoint>& points, int y, bool round, std::vector<int>& crossings)
{
    crossings.clear();
    const std::size_t count = points.size();
    for (std::size_t j = 0; j < count; ++j) {
        const QPoint& a = points[j];
        const QPoint& b = points[j == 0 ? count - 1 : j - 1];
        // An edge counts when y lies in (lower end, upper end], so horizontal edges never count
        // and the division below never sees zero. Example: the triangle (0,0), (10,0), (0,10) at y
        // = 5 gives crossings 0 and 5.
        if ((a.y() < y && b.y() >= y) || (b.y() < y && a.y() >= y)) {
            // Widened before subtracting: corners may lie anywhere in int.
            const double x = (double(y) - a.y()) / (double(b.y()) - a.y()) * (double(b.x()) - a.x()) + a.x();
            // Clamped to within int so that the conversion stays defined for corners far outside
            // the image.
            const double limited = std::max(-2.0e9, std::min(2.0e9, round ? std::round(x) : std::trunc(x)));
            crossings.push_back(int(limited));
        }
    }
    // Sorted so that the pairs (0,1), (2,3)... bound the inside of the polygon under the even-odd
    // rule.
    std::sort(crossings.begin(), crossings.end());
}

// Calls span(y, a, b) for the clamped pixel runs a .. b - 1 of every row.
template <class Span>
void for_each_span(const std::vector<QPoint>& points, int width, int height, bool round, Span span)
{
    std::vector<int> crossings;
    for (int y = 0; y < height; ++y) {
        crossings_of_row(points, y, round, crossings);
        // An odd last crossing has no partner and is dropped. Each pair gives the run a .. b - 1,
        // so the triangle's row 5 covers x = 0 to 4.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            int a = crossings[i];
            int b = crossings[i + 1];
            // The crossings are sorted, so once a pair starts at or past the right edge, every
            // later pair does too.
            if (a >= width)
                break;
            if (b <= 0)
                continue;
            a = std::max(a, 0);
            b = std::min(b, width);
            span(y, a, b);
        }
    }
}

// Draws a one-pixel line with both ends, using one error term for all octants. Nothing is drawn
// when the plane is empty or clip_line returns true. Example: (0,0) to (3,1) starts e at 2 and
// draws (0,0), (1,0), (2,1), (3,1).
void hard_line(const canvas& c, int x0, int y0, int x1, int y1)
{
    if (c.plane.empty() || clip_line(x0, y0, x1, y1, c.plane.width - 1, c.plane.height - 1))
        return;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int e = dx + dy;
    for (;;) {
        c.put(x0, y0);
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * e;
        if (e2 >= dy) {
            e += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            e += dx;
            y0 += sy;
        }
    }
}

// The centre line of a wide line: Bresenham along the major axis.
void centre_line(const canvas& c, int x0, int y0, int x1, int y1)
{
    // Draws major + 1 pixels and checks each against the plane. Example: (0,0) to (4,2) runs error
    // through 0, -4, 0, -4 and draws (0,0), (1,1), (2,1), (3,2), (4,2).
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const bool y_major = ax < ay;
    const int major = y_major ? ay : ax;
    const int minor = y_major ? ax : ay;
    const int step_x = x1 >= x0 ? 1 : -1;
    const int step_y = y1 >= y0 ? 1 : -1;
    int error = 2 * minor - major;
    int x = x0;
    int y = y0;
    for (int i = 0; i <= major; ++i) {
        if (x >= 0 && y >= 0 && x < c.plane.width && y < c.plane.height)
            c.put(x, y);
        if (error >= 0) {
            x += step_x;
            y += step_y;
            error += 2 * minor - 2 * major;
        } else {
            if (y_major)
                y += step_y;
            else
                x += step_x;
            error += 2 * minor;
        }
    }
}

// t is the point's projection as a fraction of the segment. Outside 0 .. 1 the nearer end is used,
// and a zero-length segment uses its one point.
double distance_to_segment(double px, double py, double x0, double y0, double x1, double y1)
{
    const double vx = x1 - x0;
    const double vy = y1 - y0;
    const double length2 = vx * vx + vy * vy;
    if (length2 == 0.0)
        return std::hypot(px - x0, py - y0);
    const double t = ((px - x0) * vx + (py - y0) * vy) / length2;
    if (t < 0.0)
        return std::hypot(px - x0, py - y0);
    if (t > 1.0)
        return std::hypot(px - x1, py - y1);
    return std::hypot(px - (x0 + t * vx), py - (y0 + t * vy));
}

// coverage runs from 0 to 1024, where 1024 means fully covered and 0 leaves the pixel as it was.
void blend(const canvas& c, int x, int y, int coverage)
{
    unsigned char* p = c.at(x, y);
    if (c.n == 1) {
        p[0] = static_cast<unsigned char>(((1024 - coverage) * p[0] + coverage * c.colour[0]) / 1024);
        return;
    }
    if (c.n == 3) {
        const int grey = (c.colour[0] + c.colour[1] + c.colour[2]) / 3;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<unsigned char>((coverage * grey + (1024 - coverage) * p[k]) / 1024);
        return;
    }
    // A colour with alpha 0 scales the pixel's alpha to (1024 - coverage) / 1024 of itself and
    // leaves its channels alone.
    const int colour_alpha = c.colour[3];
    if (colour_alpha == 0) {
        p[3] = static_cast<unsigned char>(((1024 - coverage) * p[3]) / 1024);
        return;
    }
    // Otherwise the colour alpha, scaled by coverage, is laid over the pixel. k is the colour's
    // share, l is what remains of the pixel's alpha, and each channel becomes their weighted mean.
    // Example: coverage 512 and colour alpha 255 give a = 127; on a pixel of alpha 0, l is 0 and
    // the channels take the colour's values up to truncation.
    const int a = int(float(coverage) / 1024.0f * float(colour_alpha));
    const float k = float(a) / 255.0f;
    if (k > 0.999f) {
        std::memcpy(p, c.colour, 4);
        return;
    }
    // Returning here also keeps k + l at 0.001 or more before nrm divides by it.
    if (k < 0.001f)
        return;
    const float l = float(p[3]) / 255.0f * (1.0f - k);
    const float nrm = 1.0f / (k + l);
    for (int ch = 0; ch < 3; ++ch)
        p[ch] = static_cast<unsigned char>(int((float(p[ch]) * l + float(c.colour[ch]) * k) * nrm));
    p[3] = static_cast<unsigned char>(int((k + l) * 255.0f));
}

// For widths above 1, every pixel of a rectangle around the segment is blended by its distance to
// the segment. For widths below 4, the plain centre line is drawn afterwards, so widths between 1
// and 4 get both passes.
void wide_line(const canvas& c, int x0, int y0, int x1, int y1, float width, float softness, int joint_x, int joint_y,
               float joint_width, float joint_softness)
{
    if (c.plane.empty() || clip_line(x0, y0, x1, y1, c.plane.width - 1, c.plane.height - 1))
        return;
    // Squared in 64 bits: beyond 46,340 pixels a square passes int.
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const float length = std::sqrt(float(dx * dx + dy * dy));
    const float ux = length > 0.0f ? float(x1 - x0) / length : 1.0f;
    const float uy = length > 0.0f ? float(y1 - y0) / length : 0.0f;
    // The rectangle reaches width + 1 past both ends and to both sides. Example: (0,0) to (10,0)
    // with width 3 gives the corners (-4,-4), (14,-4), (14,4), (-4,4).
    const float w = width + 1.0f;
    const float p = w * uy;
    const float q = w * ux;
    auto corner = [](float x, float y) {
        // Far beyond any image: keeps the rounding defined for huge widths.
        x = std::max(-1.0e9f, std::min(1.0e9f, x));
        y = std::max(-1.0e9f, std::min(1.0e9f, y));
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    };
    const std::vector<QPoint> quad = {
        corner(float(x0) + p - q, float(y0) - q - p), corner(float(x1) + p + q, float(y1) - q + p),
        corner(float(x1) - p + q, float(y1) + q + p), corner(float(x0) - p - q, float(y0) + q - p)};
    if (width > 1.0f) {
        // A joint at (0, 0) counts as none. A negative joint width or joint softness takes the
        // line's own value.
        const bool has_joint = joint_x != 0 || joint_y != 0;
        const float s = std::min(softness, 0.9999f);
        const float jw = joint_width < 0.0f ? width : joint_width;
        const float u = std::min(joint_softness < 0.0f ? softness : joint_softness, 0.9999f);
        for_each_span(quad, c.plane.width, c.plane.height, true, [&](int y, int a, int b) {
            for (int k = a; k < b; ++k) {
                const double d = distance_to_segment(k, y, x0, y0, x1, y1);
                // The distance ratio is rescaled so that the soft band from s to 1 maps onto 0 ..
                // 1 and the core goes negative. Example: width 10 and softness 0.5 give coverage
                // 1024 at d = 4, 512 at d = 7.5 and 0 at d = 10 or more.
                float r = std::max(0.0f, std::min(1.0f, float(d / width)));
                r -= s;
                if (r > 0.0f)
                    r /= 1.0f - s;
                int coverage;
                int h;
                if (r < 0.0f) {
                    coverage = 1024;
                    h = 0;
                } else if (r > 1.0f) {
                    if (!has_joint)
                        continue;
                    coverage = 0;
                    h = 1024;
                } else {
                    h = std::max(int(r * 1024.0f), 0);
                    coverage = 1024 - h;
                }
                // With a joint and a partly covered pixel, m comes from the distance to the
                // segment from the start to the joint point, and coverage becomes (m - h) / m of
                // full. Example: h = 512 and m = 768 give coverage 341.
                if (has_joint) {
                    const double dj = distance_to_segment(k, y, x0, y0, joint_x, joint_y);
                    float rj = std::max(0.0f, std::min(1.0f, float(dj / jw))) - u;
                    if (rj > 0.0f)
                        rj /= 1.0f - u;
                    if (jw > 1.0f && coverage != 1024) {
                        const int m = std::max(0, std::min(1024, int(rj * 1024.0f)));
                        coverage = m == 0 ? 0 : std::max(0, int(float(m - h) / float(m) * 1024.0f));
                    }
                }
                if (coverage > 0)
                    blend(c, k, y, coverage);
            }
        });
    }
    if (width < 4.0f)
        centre_line(c, x0, y0, x1, y1);
}
}

// Crossings are truncated toward zero, and the count of pixels set is returned. canvas_of runs
// before the size check, so a wrong depth fails even with too few points. alpha_only takes effect
// only for four-byte pixels, where only byte 3 is written.
template <class Impl>
int image_unified<Impl>::fill_polygon(const std::vector<QPoint>& points, const pixel_type& colour, bool alpha_only)
{
    const canvas c = canvas_of(*this, colour);
    if (points.size() < 2 || c.plane.empty())
        return 0;
    int written = 0;
    const bool only_alpha = alpha_only && c.n == 4;
    for_each_span(points, c.plane.width, c.plane.height, false, [&](int y, int a, int b) {
        for (int x = a; x < b; ++x) {
            if (only_alpha)
                c.at(x, y)[3] = c.colour[3];
            else
                c.put(x, y);
        }
        written += b - a;
    });
    return written;
}

template <class Impl>
int image_unified<Impl>::fill_polygon(const std::vector<QPoint>& points, const pixel_type& colour)
{
    return fill_polygon(points, colour, false);
}

template <class Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, const pixel_type& colour)
{
    hard_line(canvas_of(*this, colour), x0, y0, x1, y1);
}

template <class Impl>
void image_unified<Impl>::draw_line(int x0, int y0, int x1, int y1, const pixel_type& colour, float width,
                                    float softness, int joint_x, int joint_y, float joint_width, float joint_softness)
{
    wide_line(canvas_of(*this, colour), x0, y0, x1, y1, width, softness, joint_x, joint_y, joint_width, joint_softness);
}

// One canvas serves every segment, and closed adds the segment from the last point back to the
// first. Each segment's rectangle reaches past its ends, so pixels around a shared point are
// blended by both segments.
template <class Impl>
void image_unified<Impl>::draw_polyline(const std::vector<QPoint>& points, const pixel_type& colour, float width,
                                        float softness, bool closed)
{
    const canvas c = canvas_of(*this, colour);
    if (points.size() < 2)
        return;
    for (std::size_t i = 1; i < points.size(); ++i)
        wide_line(c, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), width, softness, 0, 0, -1.0f,
                  -1.0f);
    if (closed)
        wide_line(c, points.back().x(), points.back().y(), points.front().x(), points.front().y(), width, softness, 0,
                  0, -1.0f, -1.0f);
}

// Instantiates both draw_line forms and draw_polyline for one storage; fill_polygon is
// instantiated per pixel size below.
#define OST_INSTANTIATE_DRAWING(Impl)                                                                                  \
    template void image_unified<Impl>::draw_line(int, int, int, int, const pixel_type&);                               \
    template void image_unified<Impl>::draw_line(int, int, int, int, const pixel_type&, float, float, int, int, float, \
                                                 float);                                                               \
    template void image_unified<Impl>::draw_polyline(const std::vector<QPoint>&, const pixel_type&, float, float, bool);

using simple_grey = image_simple<1, unsigned char>;
using simple_rgb = image_simple<3, unsigned char>;
using simple_bgra = image_simple<4, unsigned char>;
OST_INSTANTIATE_DRAWING(simple_grey)
OST_INSTANTIATE_DRAWING(simple_rgb)
OST_INSTANTIATE_DRAWING(simple_bgra)
OST_INSTANTIATE_DRAWING(image_freeimage)
OST_INSTANTIATE_DRAWING(image_crossbreed)
// One- and three-byte pixels have no alpha to fill alone.
template int image_unified<simple_grey>::fill_polygon(const std::vector<QPoint>&, const pixel_type&);
template int image_unified<simple_rgb>::fill_polygon(const std::vector<QPoint>&, const pixel_type&);
template int image_unified<simple_bgra>::fill_polygon(const std::vector<QPoint>&, const pixel_type&, bool);
template int image_unified<image_freeimage>::fill_polygon(const std::vector<QPoint>&, const pixel_type&, bool);
template int image_unified<image_crossbreed>::fill_polygon(const std::vector<QPoint>&, const pixel_type&, bool);
}
