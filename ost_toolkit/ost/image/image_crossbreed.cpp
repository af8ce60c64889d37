// Local
#include "ost/image/image_crossbreed.h"
#include "ost/image/image_allocation.h"

namespace ost
{
namespace
{
// Returns an ARGB32 image that shares no pixels with the source.
QImage unshared_argb32(const QImage& source)
{
    if (source.isNull())
        return QImage();
    // copy() gives a detached buffer, and conversion to another format builds a new one, so in
    // neither case does the result share pixels with the source.
    QImage result = source.format() == QImage::Format_ARGB32
        ? source.copy()
        : source.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly);
    if (result.isNull())
        image_crossbreed::report_out_of_memory(source.size());
    return result;
}
}

image_crossbreed::image_crossbreed(int w, int h)
{
    QImage image = allocate_qimage(QSize(w, h), QImage::Format_ARGB32);
    // When either side is 0 the image is null and no report is given.
    if (image.isNull() && w != 0 && h != 0)
        report_out_of_memory(QSize(w, h));
    QImage::operator=(std::move(image));
}

image_crossbreed::image_crossbreed(const QImage& source) : QImage(unshared_argb32(source)) {}

// The image_simple base is copied as well, but it is empty, so only the QImage part carries
// pixels.
image_crossbreed::image_crossbreed(const image_crossbreed& other)
    : image_simple<4, unsigned char>(other), QImage(unshared_argb32(other))
{}

image_crossbreed::image_crossbreed(image_crossbreed&& other) noexcept
    : image_simple<4, unsigned char>(std::move(static_cast<image_simple<4, unsigned char>&>(other))),
      QImage(std::move(static_cast<QImage&>(other)))
{}

image_crossbreed& image_crossbreed::operator=(const image_crossbreed& other)
{
    // Only the QImage part is reassigned, because the image_simple part stays empty on both sides.
    if (this != &other)
        QImage::operator=(unshared_argb32(other));
    return *this;
}

image_crossbreed& image_crossbreed::operator=(image_crossbreed&& other) noexcept
{
    if (this != &other) {
        // Both bases are moved, so other is left as a null QImage with an empty image_simple part.
        QImage::operator=(std::move(static_cast<QImage&>(other)));
        image_simple<4, unsigned char>::operator=(std::move(static_cast<image_simple<4, unsigned char>&>(other)));
    }
    return *this;
}

image_crossbreed& image_crossbreed::operator=(const QImage& source)
{
    if (static_cast<const QImage*>(this) == &source)
        return *this;
    if (source.isNull())
        QImage::operator=(QImage());
    else if (source.format() == QImage::Format_ARGB32)
        QImage::operator=(source);
    else
        QImage::operator=(source.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
    // A failed conversion gives a null image with an empty rect, which differs from the rect of
    // any non-null source. A null source matches its null result and is not reported.
    if (rect() != source.rect())
        report_out_of_memory(size());
    return *this;
}

void image_crossbreed::report_out_of_memory(QSize size)
{
    report_image_out_of_memory(size);
}
}
