#pragma once

// STL
#include <cstddef>

namespace ost
{
// Raw pixel memory of one image for the band kernels: rows top-down, `stride`
// bytes apart. Taken on the calling thread before any band runs, so no band
// touches the storage object itself.
struct image_plane
{
    unsigned char* data = nullptr;
    int width = 0; // in pixels
    int height = 0;
    std::ptrdiff_t stride = 0;

    unsigned char* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    bool empty() const { return !data || width <= 0 || height <= 0; }
};
}
