#pragma once

// Local
#include "ost/image/image_simple.h"

// Qt
#include <QImage>
#include <QSize>

namespace ost
{
// Pixel storage that is a QImage and at the same time an image_simple<4>, so
// every operation of image_unified has a crossbreed form and a result goes back
// to Qt by plain QImage assignment. The pixels live in the QImage part, always
// in QImage::Format_ARGB32 (rows of exactly 4 x width bytes, pixel (x, y) is
// word y * width + x); the image_simple part stays empty.
// Owned and used by one thread at a time; only band kernels share it.
class image_crossbreed : public image_simple<4, unsigned char>, public QImage
{
public:
    using QImage::height;
    using QImage::width;

    image_crossbreed() = default;

    // A new w x h ARGB32 image, pixels not initialised. When it cannot be
    // allocated the out-of-memory report is given and the image stays null.
    image_crossbreed(int w, int h);

    // An unshared ARGB32 copy of the source.
    explicit image_crossbreed(const QImage& source);

    // Copies are deep: kernels write through the const pixel pointer, which
    // never detaches, so two crossbreeds must never share pixels.
    image_crossbreed(const image_crossbreed& other);
    image_crossbreed(image_crossbreed&& other) noexcept;
    image_crossbreed& operator=(const image_crossbreed& other);
    image_crossbreed& operator=(image_crossbreed&& other) noexcept;

    // Shares the source's pixels (no copy) when it is ARGB32, else holds its
    // ARGB32 conversion; a null source makes the crossbreed null. Reports
    // out of memory when the result does not cover the source's rectangle.
    image_crossbreed& operator=(const QImage& source);

    ~image_crossbreed() override = default;

    void swap(image_crossbreed& other) noexcept
    {
        QImage::swap(other);
        image_simple<4, unsigned char>::swap(other);
    }

    // Shows (or hands to the GUI thread) the out-of-memory report for a size.
    static void report_out_of_memory(QSize size);
};
}
