#pragma once

// Local
#include "ost/exiftool/exif_tag_map.h"
#include "ost/image/pixel.h"

// Qt
#include <QString>

// STL
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ost
{
class image_freeimage;

// Plain pixel storage: an owned malloc block with no padding between rows,
// top row first; pixel (x, y) starts at data + (y * width + x) * N.
// The pixels start at the first 16-byte boundary strictly inside the block and
// at least 16 spare bytes follow the last one (the SIMD code relies on both).
template <int N, typename T = unsigned char>
class image_simple
{
public:
    using pixel_type = pixel<N, T>;
    static constexpr int channels = N;

    int width = 0;
    int height = 0;
    void* block = nullptr;
    T* data = nullptr;
    std::size_t count = 0;

    image_simple() = default;

    // Throws std::bad_alloc when the block cannot be allocated.
    image_simple(int w, int h) { allocate(w, h); }

    // Reads the file with Qt's image reader; an unreadable file leaves the
    // storage empty. The flag and the map are accepted and not used.
    image_simple(const QString& path, bool unused_flag, const exif_tag_map& unused_tags);

    // Filled from a FreeImage storage (defined by the FreeImage half of the
    // image model): N = 1 the bitmap's byte or its grey conversion, N = 3 the
    // bytes as stored (blue, green, red; throws ost::exception "ERROR:
    // unsupported image conversion." for other depths), N = 4 the 32-bit
    // pixel. The source is never changed. std::bad_alloc when the block
    // cannot be allocated.
    explicit image_simple(const image_freeimage& source);

    image_simple(const image_simple& other) { copy_from(other); }
    image_simple(image_simple&& other) noexcept { take(other); }

    // Strong guarantee: a failed allocation leaves this storage as it was.
    image_simple& operator=(const image_simple& other)
    {
        if (this != &other) {
            image_simple copy(other);
            swap(copy);
        }
        return *this;
    }
    image_simple& operator=(image_simple&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~image_simple() { release(); }

    void swap(image_simple& other) noexcept
    {
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(block, other.block);
        std::swap(data, other.data);
        std::swap(count, other.count);
    }

    std::size_t bytes() const { return count * N * sizeof(T); }

    // The writer of the one-byte kind (image_simple<1, unsigned char> only,
    // defined by the image operations library): an 8-bit indexed image whose
    // colour table entry i is the opaque grey (i, i, i). An empty format lets
    // Qt choose from the file name.
    bool save_qimage(const QString& file, const QString& format, int quality) const;

    // The start of the pixels for a block address: rounded down to 16, plus 16.
    static T* aligned_start(void* block_address)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(block_address);
        return reinterpret_cast<T*>((address & ~std::uintptr_t(15)) + 16);
    }

private:
    void allocate(int w, int h)
    {
        if (w <= 0 || h <= 0) {
            // No pixels: keep the given size only when it describes nothing.
            width = w > 0 ? w : 0;
            height = h > 0 ? h : 0;
            return;
        }
        const std::size_t pixels = std::size_t(w) * std::size_t(h);
        void* new_block = std::malloc(pixels * N * sizeof(T) + 32);
        if (!new_block)
            throw std::bad_alloc();
        width = w;
        height = h;
        block = new_block;
        data = aligned_start(new_block);
        count = pixels;
    }
    void copy_from(const image_simple& other)
    {
        if (other.count) {
            allocate(other.width, other.height);
            std::memcpy(data, other.data, bytes());
        } else {
            width = other.width;
            height = other.height;
        }
    }
    void take(image_simple& other) noexcept
    {
        width = other.width;
        height = other.height;
        block = other.block;
        data = other.data;
        count = other.count;
        other.width = other.height = 0;
        other.block = nullptr;
        other.data = nullptr;
        other.count = 0;
    }
    void release() noexcept
    {
        std::free(block);
        block = nullptr;
        data = nullptr;
        count = 0;
        width = height = 0;
    }
};

extern template class image_simple<1, unsigned char>;
extern template class image_simple<3, unsigned char>;
extern template class image_simple<4, unsigned char>;
}
