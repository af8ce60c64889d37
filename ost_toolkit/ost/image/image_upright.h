#pragma once

// Qt
#include <QImage>
#include <QString>

namespace ost
{
// Decodes an image file exactly as stored: Qt's automatic transformation is
// switched off (Qt turns some formats upright by itself and not others), so
// every format can then be turned upright once, by turn_upright. A file Qt
// cannot read gives a null image, and so does anything but a regular file: it
// is opened without blocking and checked before a byte is read (a FIFO or a
// device may never answer). The suffix is the first guess at the format.
QImage read_image_as_stored(const QString& path);

// Turns an image decoded as stored upright from ExifTool's printed
// orientation text, through a crossbreed image and correct_orientation with
// orientation_code(orientation_text). The result is ARGB32 whenever a turn was
// made; a text that asks for no turn leaves the image as it is. When the
// turned image cannot be allocated the out-of-memory report is given and the
// image is left unchanged.
void turn_upright(QImage& image, const QString& orientation_text);
}
