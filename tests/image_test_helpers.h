#pragma once

// Small fixtures shared by the image suites: a test reporter that records
// out-of-memory reports instead of showing a box, and byte-level pixel access
// that works the same on every storage.

// Local
#include "ost/image/image_allocation.h"
#include "ost/image/image_unified.h"

// Qt
#include <QSize>
#include <QVector>

// STL
#include <cstring>
#include <mutex>
#include <vector>

// Records every out-of-memory report while it lives.
class recorded_reports
{
public:
    recorded_reports()
    {
        previous = ost::set_out_of_memory_reporter([this](QSize size) {
            std::lock_guard<std::mutex> lock(mutex);
            sizes.push_back(size);
        });
    }
    ~recorded_reports() { ost::set_out_of_memory_reporter(previous); }
    QVector<QSize> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes;
    }

private:
    std::mutex mutex;
    QVector<QSize> sizes;
    ost::out_of_memory_reporter previous;
};

// Makes every QImage allocation of the image code fail while it lives.
class failing_qimage_allocations
{
public:
    failing_qimage_allocations()
    {
        previous = ost::set_qimage_allocator([](const QSize&, QImage::Format) { return QImage(); });
    }
    ~failing_qimage_allocations() { ost::set_qimage_allocator(previous); }

private:
    ost::qimage_allocator previous;
};

// The bytes of pixel (x, y), whatever the storage.
template <class Impl>
std::vector<unsigned char> pixel_bytes(const ost::image_unified<Impl>& image, int x, int y)
{
    const ost::image_plane plane = image.plane();
    const int bpp = image.bytes_per_pixel();
    const unsigned char* at = plane.row(y) + std::ptrdiff_t(x) * bpp;
    return std::vector<unsigned char>(at, at + bpp);
}

template <class Impl>
void set_pixel_bytes(ost::image_unified<Impl>& image, int x, int y, const std::vector<unsigned char>& bytes)
{
    const ost::image_plane plane = image.writable_plane();
    std::memcpy(plane.row(y) + std::ptrdiff_t(x) * image.bytes_per_pixel(), bytes.data(), bytes.size());
}

// A pixel value that encodes a number n in every byte differently.
inline std::vector<unsigned char> numbered_pixel(int n, int bpp)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(bpp));
    for (int i = 0; i < bpp; ++i)
        bytes[std::size_t(i)] = static_cast<unsigned char>((n * 7 + i * 61 + n / 251) & 0xff);
    return bytes;
}

// All pixels of an image as a list of byte vectors, row by row.
template <class Impl>
std::vector<std::vector<unsigned char>> all_pixels(const ost::image_unified<Impl>& image)
{
    std::vector<std::vector<unsigned char>> result;
    const QSize size = image.size();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            result.push_back(pixel_bytes(image, x, y));
    return result;
}
