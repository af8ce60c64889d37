/*
 * Encodes 8-bit RGB or RGBA rows to PNG through libpng's write API, into a byte vector or a file.
 * It decodes PNG data from memory into packed four-byte pixels through the simplified png_image
 * API, and pulls the embedded ICC profile out of PNG data. libpng reports errors by longjmp, so
 * each setjmp point turns them into false or empty results. The I/O callbacks raise errors with
 * png_error instead of throwing.
 */
#include "ost/freeimage/png_codec.h"

// Local
#include "ost/core/write_file_synced.h"

// libpng
#include <png.h>

// Qt
#include <QFile>

// STL
#include <cstring>
#include <limits>
#include <new>

namespace ost
{
namespace png_codec
{
namespace
{
bool valid_shape(int width, int height, int channels)
{
    return width > 0 && height > 0 && (channels == 3 || channels == 4);
}

// The row stride in bytes (8-bit components), as libpng's signed int.
bool stride_in_components(std::ptrdiff_t stride, int width, int channels, png_int_32& out)
{
    // Stride 0 means packed rows. For width 10 with 3 channels, packed is 30: 32 is refused as not
    // a multiple of 3, 33 is accepted, and negative strides fail the first test.
    const std::ptrdiff_t packed = static_cast<std::ptrdiff_t>(width) * channels;
    if (stride == 0)
        stride = packed;
    if (stride < packed || stride % channels != 0 || stride > std::numeric_limits<png_int_32>::max())
        return false;
    out = static_cast<png_int_32>(stride);
    return true;
}
} // namespace

namespace
{
void write_to_vector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        // The vector, set as the I/O pointer in write_rows, grows with each chunk libpng writes.
        out->insert(out->end(), data, data + length);
    } catch (...) {
        // No C++ exception may cross libpng's C frames.
        png_error(png, "out of memory");
    }
}

// Nothing is buffered outside the vector, so there is nothing to flush.
void flush_nothing(png_structp) {}

void ignore_warning(png_structp, png_const_charp) {}

void write_rows(png_structp png, png_infop info, std::vector<uint8_t>* out, const unsigned char* row, int width,
                int height, int channels, png_int_32 row_stride, bool bgr, bool fast)
{
    png_set_write_fn(png, out, write_to_vector, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // fast trades file size for speed; otherwise only the level is raised to 9, with libpng's
    // default filters.
    if (fast) {
        // One cheap filter and zlib's fastest level, like fpng's default mode.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
    } else {
        png_set_compression_level(png, 9);
    }
    png_write_info(png, info);
    // Tells libpng the rows come blue first, so it swaps red and blue as it writes.
    if (bgr)
        png_set_bgr(png);
    // row_stride is in bytes, so padding at the end of each input row is skipped.
    for (int y = 0; y < height; ++y, row += row_stride)
        png_write_row(png, row);
    png_write_end(png, nullptr);
}

// libpng reports errors by longjmp; nothing here lives across it.
bool write_png(png_structp png, png_infop info, std::vector<uint8_t>* out, const unsigned char* pixels, int width,
               int height, int channels, png_int_32 row_stride, bool bgr, bool fast)
{
    // Any png_error raised during write_rows lands here and yields false.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    write_rows(png, info, out, pixels, width, height, channels, row_stride, bgr, fast);
    return true;
}
} // namespace

bool encode_to_memory(std::vector<uint8_t>& out, const void* pixels, int width, int height, int channels,
                      std::ptrdiff_t stride, channel_order order, compression mode)
{
    out.clear();
    png_int_32 row_stride = 0;
    if (!pixels || !valid_shape(width, height, channels) || !stride_in_components(stride, width, channels, row_stride))
        return false;

    // No error function is given, so libpng's default one longjmps to the buffer set in write_png.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignore_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool ok = info &&
        write_png(png, info, &out, static_cast<const unsigned char*>(pixels), width, height, channels, row_stride,
                  order == channel_order::bgr, mode == compression::fast);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A partial stream is dropped, so callers never receive part of a PNG.
    if (!ok)
        out.clear();
    return ok;
}

bool encode_to_file(const QString& path, const void* pixels, int width, int height, int channels, std::ptrdiff_t stride,
                    channel_order order, compression mode)
{
    std::vector<uint8_t> encoded;
    if (!encode_to_memory(encoded, pixels, width, height, channels, stride, order, mode))
        return false;
    return write_file_synced(path, encoded.data(), encoded.size()) == 0;
}

namespace
{
struct memory_reader
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<memory_reader*>(png_get_io_ptr(png));
    // position never exceeds size, so the subtraction cannot wrap. A short read raises png_error,
    // which ends at read_icc_profile's setjmp.
    if (length > reader->size - reader->position)
        png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

} // namespace

QByteArray read_icc_profile(const void* data, std::size_t size)
{
    // The 8-byte PNG signature is checked before libpng is set up.
    if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
        return QByteArray();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignore_warning);
    if (!png)
        return QByteArray();
    png_infop info = png_create_info_struct(png);
    memory_reader reader{static_cast<const unsigned char*>(data), size, 0};
    QByteArray profile;
    // A libpng error comes back here with setjmp non-zero and goes straight to cleanup with an
    // empty profile.
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, read_from_memory);
        png_read_info(png, info);
        png_charp name = nullptr;
        int compression = 0;
        png_bytep bytes = nullptr;
        png_uint_32 length = 0;
        // The bytes belong to libpng's info struct, so they are copied before it is destroyed.
        if (png_get_iCCP(png, info, &name, &compression, &bytes, &length) && bytes && length > 0)
            profile = QByteArray(reinterpret_cast<const char*>(bytes), int(length));
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return profile;
}

bool decode_from_memory(const void* data, std::size_t size, std::vector<uint8_t>& out, int& width, int& height,
                        channel_order order)
{
    // Reset first, so failures before the size check leave width and height at 0.
    out.clear();
    width = 0;
    height = 0;
    if (!data || size == 0)
        return false;

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    image.format = order == channel_order::bgr ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    // Multiplied in 64 bits, so two large 32-bit dimensions cannot overflow before the limit
    // check.
    const uint64_t count = static_cast<uint64_t>(image.width) * image.height;
    if (count == 0 || count > max_decoded_pixels) {
        png_image_free(&image);
        return false;
    }
    // Within the limit both fit an int, and the buffer a size_t.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    try {
        // Four bytes per pixel. If the allocation throws, the png_image is freed before the
        // exception passes on.
        out.resize(static_cast<std::size_t>(count) * 4);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    // Row stride 0 asks libpng for packed rows of width × 4 bytes. On failure out gives back its
    // memory, while width and height keep the decoded size.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        std::vector<uint8_t>().swap(out);
        return false;
    }
    png_image_free(&image);
    return true;
}
} // namespace png_codec
} // namespace ost
