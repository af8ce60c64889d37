// Artificial drop shadow: the per-byte steps and the SSE2 band kernels.

#include "ost/filters/shadow_artificial_kernels.h"

#include <cstring>

namespace ost
{
namespace filter_detail
{

// Scales the byte by strength and saturates at 255; below that the float is truncated toward zero,
// so v = 100 with strength 1.5 gives 150, and v = 200 gives 300, which becomes 255.
unsigned char shadow_strength_scalar(unsigned char v, float strength)
{
    const float value = static_cast<float>(v) * strength;
    return value >= 255.0f ? 255 : static_cast<unsigned char>(static_cast<int>(value));
}

// Multiplies blue, green and red by the pixel's own alpha over 255, truncating, then adds the
// shadow byte to alpha with a ceiling of 255. Alpha is read before it changes, so the colours use
// the old value: for B = 200, alpha = 128, s = 200, B becomes 25600 / 255 = 100 and alpha 328,
// capped to 255.
void shadow_apply_scalar(unsigned char* pixel, unsigned char s)
{
    const int alpha = pixel[3];
    pixel[0] = static_cast<unsigned char>(pixel[0] * alpha / 255);
    pixel[1] = static_cast<unsigned char>(pixel[1] * alpha / 255);
    pixel[2] = static_cast<unsigned char>(pixel[2] * alpha / 255);
    pixel[3] = static_cast<unsigned char>(std::min(alpha + s, 255));
}

} // namespace filter_detail

using namespace filter_detail;

void shadow_copy_alpha(const filter_plane& view, const filter_plane& shadow, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        const unsigned char* in = view.row(y);
        unsigned char* out = shadow.row(y);
        for (int x = 0; x < view.width; ++x)
            out[x] = in[4 * x + 3];
    }
}

void shadow_copy_shifted(const filter_plane& shadow, const filter_plane& mask, int offset)
{
    for (int y = 0; y < mask.height; ++y) {
        // y + offset is formed in long long so an extreme offset cannot overflow; rows that would
        // fall outside the shadow plane are filled with zeros.
        const long long from = static_cast<long long>(y) + offset;
        if (from >= 0 && from < shadow.height)
            std::memcpy(mask.row(y), shadow.row(static_cast<int>(from)), static_cast<size_t>(mask.width));
        else
            std::memset(mask.row(y), 0, static_cast<size_t>(mask.width));
    }
}

void shadow_threshold(const filter_plane& mask)
{
    for (int y = 0; y < mask.height; ++y) {
        unsigned char* line = mask.row(y);
        for (int x = 0; x < mask.width; ++x)
            line[x] = line[x] ? 255 : 0;
    }
}

void shadow_strength_sse2(const filter_plane& shadow, float strength, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        unsigned char* line = shadow.row(y);
        for (int x = 0; x < shadow.width; ++x)
            line[x] = shadow_strength_scalar(line[x], strength);
    }
}

// Each shadow byte loses the mask byte at the same place, floored at 0: 100 minus 150 gives 0.
void shadow_subtract_sse2(const filter_plane& shadow, const filter_plane& mask, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        unsigned char* line = shadow.row(y);
        const unsigned char* cover = mask.row(y);
        for (int x = 0; x < shadow.width; ++x)
            line[x] = static_cast<unsigned char>(std::max(line[x] - cover[x], 0));
    }
}

void shadow_apply_sse2(const filter_plane& view, const filter_plane& shadow, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y) {
        unsigned char* pixels = view.row(y);
        const unsigned char* line = shadow.row(y);
        for (int x = 0; x < view.width; ++x)
            shadow_apply_scalar(pixels + 4 * x, line[x]);
    }
}

} // namespace ost
