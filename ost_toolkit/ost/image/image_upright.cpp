// Local
#include "ost/image/image_upright.h"
#include "ost/image/image_unified.h"
#include "ost/image/orientation_code.h"
#include "ost/core/open_regular_file.h"

// Qt
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace ost
{
QImage read_image_as_stored(const QString& path)
{
    QFile file;
    if (!open_regular_file(file, path))
        return QImage();
    // A reader on a descriptor sees no file name, so the suffix is given as
    // the first guess by hand, and the content decides when it is wrong.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty()) {
        QImageReader by_suffix(&file, suffix);
        by_suffix.setAutoTransform(false);
        if (by_suffix.canRead())
            return by_suffix.read();
        if (!file.seek(0))
            return QImage();
    }
    QImageReader by_content(&file);
    by_content.setAutoTransform(false);
    return by_content.read();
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
