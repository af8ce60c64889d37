#pragma once
// Stands in for fpng, the fast PNG encoder and decoder the image model was
// written against, which this platform does not ship; built on Debian's
// libpng. Promises: 8-bit PNGs of 3 or 4 channels (other channel counts are
// refused), encoded from memory with any row stride to a file or to memory,
// in a fast mode (one cheap filter, fastest zlib level) or a slower mode that
// gives smaller files; decoding from memory always yields 4 channels; the
// embedded ICC profile can be read on its own. The caller says in which byte
// order its memory holds the colours, so every other program sees the right
// colours.

// STL
#include <cstddef>
#include <cstdint>
#include <vector>

// Qt
#include <QByteArray>
#include <QString>

namespace ost
{
namespace png_codec
{
// Byte order of a pixel in memory: rgb = red first (image_simple<3>), bgr =
// blue first (the 4-byte storages and 24-bit FreeImage bitmaps).
enum class channel_order
{
    rgb,
    bgr
};

enum class compression
{
    fast,
    small
};

// The embedded ICC profile (iCCP chunk) of PNG data, empty when it has none
// or libpng refuses it. Debian's FreeImage does not read iCCP itself.
QByteArray read_icc_profile(const void* data, std::size_t size);

// channels 3 or 4; stride is the distance of two rows in bytes (0 = packed).
bool encode_to_file(const QString& path, const void* pixels, int width, int height, int channels, std::ptrdiff_t stride,
                    channel_order order, compression mode);
bool encode_to_memory(std::vector<uint8_t>& out, const void* pixels, int width, int height, int channels,
                      std::ptrdiff_t stride, channel_order order, compression mode);

// The most pixels a PNG may declare to be decoded: 2^28 (16384 × 16384, 1 GiB
// of 4-byte pixels). A few forged header bytes must not cost more memory.
constexpr std::uint64_t max_decoded_pixels = std::uint64_t(1) << 28;

// Decodes to 4 channels (colour in the given order, then alpha) into out,
// rows packed, width × height × 4 bytes. Width and height are the header's
// once it has been read, also when the data fails after it (a cut file);
// they are 0 when there is no readable header or it declares more than
// max_decoded_pixels. On failure out is empty. std::bad_alloc when the
// pixels cannot be held.
bool decode_from_memory(const void* data, std::size_t size, std::vector<uint8_t>& out, int& width, int& height,
                        channel_order order);
} // namespace png_codec
} // namespace ost
