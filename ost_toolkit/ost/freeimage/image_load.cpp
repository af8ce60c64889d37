// load, load_png_from_memory and encode_png of image_unified, for all five storages.

// Local
#include "ost/freeimage/camera_raw_patterns.h"
#include "ost/exiftool/exiftool.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/image/orientation_code.h"
#include "ost/freeimage/png_codec.h"

// Qt
#include <QFileInfo>
#include <QImage>

// STL
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace ost
{
namespace
{
// A crossbreed goes through QImage and is turned into ARGB32 unless the load failed, so a null
// image is stored as is. Every other storage is built by its own constructor from the path and the
// given tags.
template <class Impl>
void load_pixels(Impl& storage, const QString& path, const exif_tag_map& exif)
{
    if constexpr (std::is_same_v<Impl, image_crossbreed>) {
        QImage image(path);
        if (!image.isNull() && image.format() != QImage::Format_ARGB32)
            image.convertTo(QImage::Format_ARGB32, Qt::ColorOnly);
        storage = image;
    } else {
        storage = Impl(path, false, exif);
    }
}

// Blue-first storages are handed over as BGR(A); image_simple<3> holds R, G, B.
template <class Impl>
png_codec::channel_order png_order()
{
    // Decoding straight into this order lets load_png_from_memory copy the leading bytes of each
    // decoded pixel without reordering.
    return std::is_same_v<Impl, image_simple<3, unsigned char>> ? png_codec::channel_order::rgb
                                                                : png_codec::channel_order::bgr;
}
} // namespace

// Returns whether the storage ended up with pixels. A failed or sub-byte load still updates flags
// and tags, but has_pixels makes it skip both turning and raw development.
template <class Impl>
bool image_unified<Impl>::load(const QString& path, bool without_metadata, bool apply_orientation)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Decided from this path, so a stale is_raw of an earlier load cannot develop this file.
    const bool develop_raw = is_camera_raw_suffix(suffix);

    // On this path is_jpeg, is_tiff, is_raw and exif_tags keep what an earlier load left, and
    // those tags are still handed to the storage constructor.
    if (path.startsWith(':') || without_metadata) {
        load_pixels<Impl>(*this, path, exif_tags);
    } else {
        is_jpeg = suffix == "jpg" || suffix == "jpeg";
        is_tiff = suffix == "tif" || suffix == "tiff";
        is_raw = develop_raw;
        // Tags are read before the pixels, so the storage constructor receives the new ones.
        exif_tags = exiftool::read_tags(path, false, false);
        const QString orientation = exif_tags["Orientation"];
        load_pixels<Impl>(*this, path, exif_tags);

        // Qt turns TIFF files upright by itself; FreeImage does not.
        const bool already_upright = is_tiff && !std::is_same_v<Impl, image_freeimage>;
        const int code = orientation_code(orientation);
        // has_pixels keeps empty storages and sub-byte bitmaps away from correct_orientation,
        // whose FreeImage check would throw on the latter.
        if (apply_orientation && code != 0 && !already_upright && traits::has_pixels(*this))
            correct_orientation(code);
    }

    // Runs on both branches, after turning. For one channel, 128 becomes round(255 ×
    // (128/255)^0.4545) = 186; then the darkest and brightest 0.1% of pixels set the black and
    // white points. Pixel sizes that gamma or adjust_black_white refuse only get a console
    // message.
    if (develop_raw && traits::has_pixels(*this)) {
        gamma(0.45454544f);
        adjust_black_white(0.1f);
    }
    return traits::has_pixels(*this);
}

template <class Impl>
bool image_unified<Impl>::load_png_from_memory(const ost::array<char>& data)
{
    if (data.empty() || !data.data)
        return false;

    std::vector<uint8_t> decoded;
    int width = 0;
    int height = 0;
    const bool ok =
        png_codec::decode_from_memory(data.data, std::size_t(data.size), decoded, width, height, png_order<Impl>());

    // The storage is replaced before the result is checked, so a failed decode leaves an empty
    // storage rather than the old pixels. The cast assigns only the storage part, keeping
    // exif_tags and the flags.
    Impl fresh;
    if (width > 0 && height > 0)
        fresh = traits::create_of_size(width, height);
    static_cast<Impl&>(*this) = std::move(fresh);
    if (!ok || !traits::has_pixels(*this))
        return false;

    const image_plane target = writable_plane();
    if (target.empty() || target.width != width || target.height != height)
        return false;
    const int bytes = traits::bytes_per_pixel(*this);
    // Decoded rows are packed at width × 4 bytes, while output rows follow the target's own
    // stride.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = decoded.data() + std::size_t(y) * std::size_t(width) * 4;
        unsigned char* out = target.row(y);
        // Only 4-, 3- and 1-byte pixels are filled; other sizes keep the rows create_of_size gave.
        // Three-byte pixels drop the fourth decoded byte, and grey turns 200, 100, 50 into 350 / 3
        // = 116.
        if (bytes == 4) {
            std::memcpy(out, in, std::size_t(width) * 4);
        } else if (bytes == 3) {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + 3 * std::size_t(x), in + 4 * std::size_t(x), 3);
        } else if (bytes == 1) {
            // One byte per pixel: the grey value a file load gives, (R + G + B) / 3.
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<unsigned char>((in[4 * x] + in[4 * x + 1] + in[4 * x + 2]) / 3);
        }
    }
    return true;
}

template <class Impl>
ost::array<char> image_unified<Impl>::encode_png() const
{
    const image_plane pixels = plane();
    const int bytes = traits::bytes_per_pixel(*this);
    if (pixels.empty() || bytes <= 0)
        return ost::array<char>();
    std::vector<uint8_t> encoded;
    // A stride that is not a multiple of the pixel size, or a pixel size other than 3 or 4, makes
    // encoding fail, so one-byte storages give an empty array.
    if (!png_codec::encode_to_memory(encoded, pixels.data, pixels.width, pixels.height, bytes, pixels.stride,
                                     png_order<Impl>(), png_codec::compression::fast))
        return ost::array<char>();
    // Owned arrays release with delete[].
    char* buffer = new char[encoded.size()];
    std::memcpy(buffer, encoded.data(), encoded.size());
    // true gives the array ownership of buffer.
    return ost::array<char>(buffer, encoded.size(), true);
}

// These members are defined only in this file, so a storage used with them elsewhere must be
// listed below.
#define OST_INSTANTIATE_LOADING(Impl)                                                                                  \
    template bool image_unified<Impl>::load(const QString&, bool, bool);                                               \
    template bool image_unified<Impl>::load_png_from_memory(const ost::array<char>&);                                  \
    template ost::array<char> image_unified<Impl>::encode_png() const;

using simple_grey = image_simple<1, unsigned char>;
using simple_rgb = image_simple<3, unsigned char>;
using simple_bgra = image_simple<4, unsigned char>;
OST_INSTANTIATE_LOADING(simple_grey)
OST_INSTANTIATE_LOADING(simple_rgb)
OST_INSTANTIATE_LOADING(simple_bgra)
OST_INSTANTIATE_LOADING(image_freeimage)
OST_INSTANTIATE_LOADING(image_crossbreed)
} // namespace ost
