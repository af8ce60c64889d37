/*
 * Converts colours between RGB and two cylindrical models. HSL works in fixed point with 64-bit
 * intermediates: hsl_body finds a colour's largest, middle and smallest channel and its hue,
 * assign_by_hue scales them to 8 or 16 bits and places them by hue, and rgb_to_hsl runs the other
 * way. HSV works in float or whole numbers; by_sector permutes the three computed values into a
 * pixel, and pack folds that pixel into 0x00RRGGBB.
 */
#include "ost/freeimage/colour_conversions.h"

// STL
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ost
{
namespace
{
// max, mid and min of the HSL body, before scaling, with the hue's sector.
struct hsl_parts
{
    int64_t max;
    int64_t mid;
    int64_t min;
    // Hue already reduced into 0..359999.
    int hue;
};

hsl_parts hsl_body(int hue, int saturation, int lightness)
{
    const int64_t s = std::clamp(saturation, 0, 100000);
    const int64_t l = std::clamp(lightness, 0, 100000);
    // Chroma is capped by the lightness so that max and min stay within 0..100000, then halved.
    // For example, s 100000 at l 75000 gives half 25000, max 100000 and min 50000.
    const int64_t half = std::min<int64_t>(s, 100000 - 2 * std::llabs(l - 50000)) >> 1;
    // Negative hues wrap as well: -30000 becomes 330000.
    int h = hue % 360000;
    if (h < 0)
        h += 360000;
    const int64_t max = l + half;
    const int64_t min = l - half;
    const int64_t sector = h / 60000;
    const int64_t f = h % 60000;
    // The middle channel moves linearly between min and max across a 60-degree sector, rising in
    // even sectors and falling in odd ones. For example, hue 30000 at full saturation and l 50000
    // gives f 30000 and mid 50000.
    const int64_t mid =
        (sector % 2 == 0) ? ((60000 - f) * min + f * max) / 60000 : (f * min + (60000 - f) * max) / 60000;
    return {max, mid, min, h};
}

int64_t scale_to(int64_t v, int64_t range)
{
    // Maps 0..100000 onto 0..range-1, pulling the top value back from range itself: 100000 at
    // range 256 gives 255, and 50000 gives 128.
    const int64_t scaled = v * range / 100000;
    return scaled >= range ? range - 1 : scaled;
}

template <typename Out>
void assign_by_hue(const hsl_parts& p, int64_t range, Out& r, Out& g, Out& b)
{
    const auto mx = static_cast<Out>(scale_to(p.max, range));
    const auto md = static_cast<Out>(scale_to(p.mid, range));
    const auto mn = static_cast<Out>(scale_to(p.min, range));
    // Each 60-degree band fixes the channel order. Hue 30000 gives r max, g mid, b min, which the
    // example above turns into 255, 128, 0 at 8 bits.
    if (p.hue <= 60000)
        r = mx, g = md, b = mn;
    else if (p.hue <= 120000)
        r = md, g = mx, b = mn;
    else if (p.hue <= 180000)
        r = mn, g = mx, b = md;
    else if (p.hue <= 240000)
        r = mn, g = md, b = mx;
    else if (p.hue <= 300000)
        r = md, g = mn, b = mx;
    else
        r = mx, g = mn, b = md;
}

// Channels widened first: 60000 x a 16-bit difference does not fit in an int.
void rgb_to_hsl(int64_t r, int64_t g, int64_t b, int64_t range, int& hue, int& saturation, int& lightness)
{
    const int64_t mx = std::max({r, g, b});
    const int64_t mn = std::min({r, g, b});
    const int64_t c = mx - mn;
    int64_t h = 0;
    if (c != 0) {
        // Hue comes out in thousandths of a degree; with red largest and blue above green, the
        // negative result is lifted by 360000. For 8-bit 255, 128, 0: c is 255 and the hue is
        // 60000 × 128 / 255 = 30117.
        if (r >= g && r >= b)
            h = 60000 * (g - b) / c + (b >= g ? 360000 : 0);
        else if (g >= b)
            h = 120000 + 60000 * (b - r) / c;
        else
            h = 240000 + 60000 * (r - g) / c;
    }
    hue = static_cast<int>(h);
    // Saturation is the chroma over the full range, and lightness is the midpoint of max and min:
    // 255, 128, 0 gives saturation 100000 and lightness 50000.
    saturation = static_cast<int>(c * 100000 / range);
    lightness = static_cast<int>((mx + mn) * 100000 / (2 * range));
}

// Keeps the low 8 bits of each channel, so values outside 0..255 wrap.
pixel<3, unsigned char> make_pixel(long r, long g, long b)
{
    return pixel<3, unsigned char>{{static_cast<unsigned char>(r & 0xff), static_cast<unsigned char>(g & 0xff),
                                    static_cast<unsigned char>(b & 0xff)}};
}

// Places the largest value v, the varying value x and the smallest value p into r, g and b
// according to the 60-degree sector.
template <typename T>
pixel<3, unsigned char> by_sector(int sector, T v, T x, T p, long (*to_int)(T))
{
    switch (sector) {
    case 0:
        return make_pixel(to_int(v), to_int(x), to_int(p));
    case 1:
        return make_pixel(to_int(x), to_int(v), to_int(p));
    case 2:
        return make_pixel(to_int(p), to_int(v), to_int(x));
    case 3:
        return make_pixel(to_int(p), to_int(x), to_int(v));
    case 4:
        return make_pixel(to_int(x), to_int(p), to_int(v));
    default:
        return make_pixel(to_int(v), to_int(p), to_int(x));
    }
}

long round_float(float v)
{
    return std::lround(v);
}
long keep_int(int v)
{
    return v;
}

std::uint32_t pack(const pixel<3, unsigned char>& p)
{
    return (std::uint32_t(p.channel[0]) << 16) | (std::uint32_t(p.channel[1]) << 8) | p.channel[2];
}
} // namespace

void hsl_to_rgb_8(int hue, int saturation, int lightness, unsigned char& r, unsigned char& g, unsigned char& b)
{
    // Range 256 with scale_to's cap gives 0..255; the 16-bit forms use 65536 to give 0..65535.
    assign_by_hue(hsl_body(hue, saturation, lightness), 256, r, g, b);
}

void hsl_to_rgb_8(int hue, int saturation, int lightness, int& r, int& g, int& b)
{
    assign_by_hue(hsl_body(hue, saturation, lightness), 256, r, g, b);
}

void hsl_to_rgb_16(int hue, int saturation, int lightness, float& r, float& g, float& b)
{
    assign_by_hue(hsl_body(hue, saturation, lightness), 65536, r, g, b);
}

void hsl_to_rgb_16(int hue, int saturation, int lightness, int& r, int& g, int& b)
{
    assign_by_hue(hsl_body(hue, saturation, lightness), 65536, r, g, b);
}

void hsl_to_rgb_16(int hue, int saturation, int lightness, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b)
{
    assign_by_hue(hsl_body(hue, saturation, lightness), 65536, r, g, b);
}

void hsl_to_rgb16_clamped(int hue, int saturation, int lightness, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b)
{
    const int s = std::clamp(saturation, 0, 100000);
    int l = std::clamp(lightness, 0, 100000);
    // A lightness too near black or white for this saturation is moved so the chroma survives. For
    // s 80000 and l 90000 the sum is 160000, above 100000, so l becomes 60000 and the full chroma
    // is kept.
    if (s + 2 * std::abs(l - 50000) > 100000)
        l = l <= 50000 ? s / 2 : 100000 - s / 2;
    hsl_to_rgb_16(hue, s, l, r, g, b);
}

void rgb_to_hsl_8(int r, int g, int b, int& hue, int& saturation, int& lightness)
{
    // Divides by 255 (65535 in the 16-bit form), whereas the HSL-to-RGB direction scales by 256 or
    // 65536.
    rgb_to_hsl(r & 0xff, g & 0xff, b & 0xff, 255, hue, saturation, lightness);
}

void rgb_to_hsl_16(int r, int g, int b, int& hue, int& saturation, int& lightness)
{
    rgb_to_hsl(r & 0xffff, g & 0xffff, b & 0xffff, 65535, hue, saturation, lightness);
    // Red largest with green equal to blue yields 360000, which is mapped to 0 here.
    if (hue >= 360000)
        hue = 0;
}

void rgb_to_hsv(int r, int g, int b, float& hue, float& saturation, float& value)
{
    float rf = float(r & 0xff) / 255.0f;
    float gf = float(g & 0xff) / 255.0f;
    float bf = float(b & 0xff) / 255.0f;
    // k collects the sector offset while the channels are swapped into rf ≥ gf ≥ bf order. For
    // pure green (0, 255, 0), one swap sets k to -1/3 and the hue comes out |−1/3| × 360 = 120.
    float k = 0.0f;
    if (gf < bf) {
        std::swap(gf, bf);
        k = -1.0f;
    }
    if (rf < gf) {
        std::swap(rf, gf);
        k = -2.0f / 6.0f - k;
    }
    const float chroma = rf - std::min(gf, bf);
    // The 1e-20 keeps grey and black from dividing by zero; both get hue 0 and saturation 0.
    hue = std::fabs(k + (gf - bf) / (6.0f * chroma + 1e-20f)) * 360.0f;
    saturation = chroma / (rf + 1e-20f);
    value = rf;
}

void rgb_to_hsv(int r, int g, int b, int& hue, int& saturation, int& value)
{
    float h, s, v;
    rgb_to_hsv(r, g, b, h, s, v);
    hue = static_cast<int>(h);
    saturation = static_cast<int>(s * 100.0f);
    value = static_cast<int>(v * 100.0f);
}

pixel<3, unsigned char> hsv_to_rgb(float h, float s, float v)
{
    const float value = v * 255.0f;
    // Grey truncates the scaled value (v 0.5 gives 127), while the coloured path rounds.
    if (s <= 0.0f) {
        const long grey = static_cast<long>(value);
        return make_pixel(grey, grey, grey);
    }
    if (h < 0.0f)
        h = std::fmod(h, 360.0f) + 360.0f;
    const float hh = std::fmod(h, 360.0f);
    // Capped at 5 in case hh / 60 rounds up to 6.
    const int sector = std::min(static_cast<int>(hh / 60.0f), 5);
    const float f = std::fmod(hh, 60.0f);
    const float sat = s * 255.0f;
    const float p = (255.0f - sat) * value / 255.0f;
    // x is the channel that varies within the sector: it falls from value in odd sectors and rises
    // towards it in even ones.
    const float x = (sector % 2 == 1) ? (255.0f - sat * f / 60.0f) * value / 255.0f
                                      : (255.0f - sat * (60.0f - f) / 60.0f) * value / 255.0f;
    return by_sector<float>(sector, value, x, p, round_float);
}

pixel<3, unsigned char> hsv_to_rgb(int h, int s, int v)
{
    // Each integer division truncates, so v 50 gives value 127. For h 30, s 100, v 100 the result
    // is sector 0, x 128, p 0 and the pixel 255, 128, 0.
    const int value = v * 255 / 100;
    if (s <= 0)
        return make_pixel(value, value, value);
    // Any whole number of degrees, negatives included, is brought into 0..359: -30 becomes 330.
    const int hh = ((h % 360) + 360) % 360;
    const int sector = hh / 60;
    const int rest = hh % 60;
    const int sat = s * 255 / 100;
    const int p = (255 - sat) * value / 255;
    const int x =
        (sector % 2 == 1) ? (255 - rest * sat / 60) * value / 255 : (255 - (60 - rest) * sat / 60) * value / 255;
    return by_sector<int>(sector, value, x, p, keep_int);
}

std::uint32_t hsv_to_rgb32(float h, float s, float v)
{
    return pack(hsv_to_rgb(h, s, v));
}

std::uint32_t hsv_to_rgb32(int h, int s, int v)
{
    return pack(hsv_to_rgb(h, s, v));
}
} // namespace ost
