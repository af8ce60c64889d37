#pragma once

// STL
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ost
{
// One pixel of image_simple<N, T>: N channels of T in memory order
// (grey; R, G, B; or B, G, R, A).
template <int N, typename T = unsigned char>
struct pixel
{
    T channel[N];

    friend bool operator==(const pixel& a, const pixel& b)
    {
        return std::memcmp(a.channel, b.channel, sizeof(a.channel)) == 0;
    }
    friend bool operator!=(const pixel& a, const pixel& b) { return !(a == b); }
};

// One 32-bit pixel, the word 0xAARRGGBB: bytes blue, green, red, alpha in memory.
struct pixel_argb
{
    std::uint32_t argb = 0;

    constexpr pixel_argb() = default;
    constexpr pixel_argb(std::uint32_t word) : argb(word) {}
    constexpr operator std::uint32_t() const { return argb; }

    constexpr int alpha() const { return int(argb >> 24); }
    constexpr int red() const { return int((argb >> 16) & 0xff); }
    constexpr int green() const { return int((argb >> 8) & 0xff); }
    constexpr int blue() const { return int(argb & 0xff); }
};
static_assert(sizeof(pixel_argb) == 4, "pixel_argb is one 32-bit word");

// A view of an image passed by value: pixel (x, y) is pixels[y * (width + extra) + x].
template <typename P>
struct image_access
{
    P* pixels = nullptr;
    int width = 0;
    int height = 0;
    int extra = 0;
};
using image_access_argb32 = image_access<pixel_argb>;

// Pixel memory is reached through byte pointers; words are read and written
// with memcpy so no kernel depends on type-based aliasing.
inline std::uint32_t load_u32(const void* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}
inline void store_u32(void* at, std::uint32_t word)
{
    std::memcpy(at, &word, 4);
}
inline std::uint16_t load_u16(const void* at)
{
    std::uint16_t word;
    std::memcpy(&word, at, 2);
    return word;
}
inline void store_u16(void* at, std::uint16_t word)
{
    std::memcpy(at, &word, 2);
}
}
