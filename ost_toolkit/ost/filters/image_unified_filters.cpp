// The filter methods of the image model for the simple and crossbreed storages.

#include "ost/filters/image_unified_filters.h"

namespace ost
{

// Expands to explicit instantiation definitions of the four filter methods for one storage, so
// their code is emitted in this unit.
#define OST_FILTER_METHODS(storage)                                                                                    \
    template void image_unified<storage>::box_blur(int, bool, bool);                                                   \
    template void image_unified<storage>::blur_transparent_adjacent(int);                                              \
    template void image_unified<storage>::shrink_from_transparent(int);                                                \
    template void image_unified<storage>::shadow_artificial(float, float, float, float, float);

using grey_storage = image_simple<1, unsigned char>;
using bgra_storage = image_simple<4, unsigned char>;
// The grey, BGRA and crossbreed storages get their filter code here; the FreeImage storage is
// instantiated in its own source.
OST_FILTER_METHODS(grey_storage)
OST_FILTER_METHODS(bgra_storage)
OST_FILTER_METHODS(image_crossbreed)

#undef OST_FILTER_METHODS

} // namespace ost
