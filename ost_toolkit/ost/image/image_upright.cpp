// Local
#include "ost/image/image_upright.h"
#include "ost/image/image_unified.h"
#include "ost/image/orientation_code.h"

// Qt
#include <QImageReader>

namespace ost
{
QImage read_image_as_stored(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

void turn_upright(QImage& image, const QString& orientation_text)
{
    const int code = orientation_code(orientation_text);
    if (code == 0 || image.isNull())
        return;
    // Shares the pixels when they are ARGB32 already: the correction only
    // reads its source and writes a destination of its own.
    image_unified<image_crossbreed> crossbreed;
    crossbreed = image;
    if (crossbreed.isNull())
        return; // the conversion could not be allocated; reported
    crossbreed.correct_orientation(code);
    image = crossbreed;
}
}
