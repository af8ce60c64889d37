// Local
#include "ost/image/image_unified.h"

namespace ost
{
image_unified<image_crossbreed> to_crossbreed(const image_simple<4, unsigned char>& storage)
{
    image_crossbreed crossbreed(storage.width, storage.height);
    // A crossbreed that could not be allocated, or a storage without pixels, is returned with
    // nothing copied.
    if (!crossbreed.isNull() && storage.count) {
        // The simple storage's rows are packed at width * 4 bytes, while the crossbreed's rows
        // follow its own bytesPerLine, so each row is copied on its own.
        const std::size_t row_bytes = std::size_t(storage.width) * 4;
        for (int y = 0; y < storage.height; ++y)
            std::memcpy(crossbreed.bits() + std::ptrdiff_t(y) * crossbreed.bytesPerLine(),
                        storage.data + std::size_t(y) * row_bytes, row_bytes);
    }
    return image_unified<image_crossbreed>(std::move(crossbreed));
}

image_unified<image_crossbreed> to_crossbreed(const QImage& image)
{
    return image_unified<image_crossbreed>(image_crossbreed(image));
}
}
