#pragma once

// The layout check shared by fill, translated and the nearest-pixel scaling.

// Local
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"

// STL
#include <string>

namespace ost
{
namespace detail
{
// Refuses, on the calling thread, a pixel layout the word kernels cannot walk.
template <class Impl>
void require_plain_layout(const image_unified<Impl>&, const char*)
{}
template <>
inline void require_plain_layout(const image_unified<image_freeimage>& image, const char* operation)
{
    if (image.bitmap && image.bytes_per_pixel() != 4)
        throw ost::exception(std::string("ERROR: ") + operation + " needs an image of 32 bits per pixel.");
}
template <>
inline void require_plain_layout(const image_unified<image_crossbreed>& image, const char* operation)
{
    if (!image.isNull() && image.depth() != 32)
        throw ost::exception(std::string("ERROR: ") + operation + " needs an image of 32 bits per pixel.");
}
}
}
