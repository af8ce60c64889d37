#pragma once

// Fixtures shared by the image-ops suites: the storage types they run on and
// images of seeded random bytes.

// Local
#include "image_test_helpers.h"
#include "ost/freeimage/image_unified_freeimage.h"

// STL
#include <random>
#include <vector>

using ost::image_crossbreed;
using ost::image_freeimage;
using ost::image_unified;
using grey_image = image_unified<ost::image_simple<1, unsigned char>>;
using rgb_image = image_unified<ost::image_simple<3, unsigned char>>;
using bgra_image = image_unified<ost::image_simple<4, unsigned char>>;
using cross_image = image_unified<image_crossbreed>;
using free_image = image_unified<image_freeimage>;

// Fills every pixel with random bytes from the seed, row by row.
template <class Image>
void randomise(Image& image, unsigned seed)
{
    std::mt19937 random(seed);
    const QSize size = image.size();
    const int bpp = image.bytes_per_pixel();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            std::vector<unsigned char> bytes(static_cast<std::size_t>(bpp));
            for (auto& b : bytes)
                b = static_cast<unsigned char>(random());
            set_pixel_bytes(image, x, y, bytes);
        }
}

template <class Image>
Image random_image(int w, int h, unsigned seed = 1)
{
    Image image(w, h, false);
    randomise(image, seed);
    return image;
}
