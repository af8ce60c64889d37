#pragma once

// Local
#include "ost/image/pixel.h"

// STL
#include <cstdint>

namespace ost
{
// Fixed-point HSL: hue in thousandths of a degree (taken modulo 360000),
// saturation and lightness in units of 1/100000. Saturation is the chroma
// relative to the full channel range; the conversions back to RGB limit it by
// the lightness.
void hsl_to_rgb_8(int hue, int saturation, int lightness, unsigned char& r, unsigned char& g, unsigned char& b);
void hsl_to_rgb_8(int hue, int saturation, int lightness, int& r, int& g, int& b);
void hsl_to_rgb_16(int hue, int saturation, int lightness, float& r, float& g, float& b);
void hsl_to_rgb_16(int hue, int saturation, int lightness, int& r, int& g, int& b);
void hsl_to_rgb_16(int hue, int saturation, int lightness, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b);
// The same conversion under the name some callers use.
inline void hsl_to_rgb16(int hue, int saturation, int lightness, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b)
{
    hsl_to_rgb_16(hue, saturation, lightness, r, g, b);
}
// Moves a lightness the saturation does not allow onto its edge, then converts.
void hsl_to_rgb16_clamped(int hue, int saturation, int lightness, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b);

// Low 8 (or 16) bits of each argument are the channel.
void rgb_to_hsl_8(int r, int g, int b, int& hue, int& saturation, int& lightness);
void rgb_to_hsl_16(int r, int g, int b, int& hue, int& saturation, int& lightness);

// Hue in whole degrees 0..360, saturation and value in per cent.
void rgb_to_hsv(int r, int g, int b, int& hue, int& saturation, int& value);
// Hue in degrees, saturation and value 0..1.
void rgb_to_hsv(int r, int g, int b, float& hue, float& saturation, float& value);

// h in degrees (any value), s and v 0..1; out-of-range input is not clamped,
// channels keep their low 8 bits.
pixel<3, unsigned char> hsv_to_rgb(float h, float s, float v);
// h in whole degrees, s and v in per cent.
pixel<3, unsigned char> hsv_to_rgb(int h, int s, int v);
// Packed 0x00RRGGBB forms of the two above.
std::uint32_t hsv_to_rgb32(float h, float s, float v);
std::uint32_t hsv_to_rgb32(int h, int s, int v);
} // namespace ost
