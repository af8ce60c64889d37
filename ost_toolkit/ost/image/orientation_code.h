#pragma once

// Qt
#include <QString>

namespace ost
{
// The correct_orientation code that turns an image upright, from the value
// ExifTool prints for its "Orientation" tag (the metadata cache's
// "orientation"): the first of these texts found in the value, case-sensitively,
// in this order: "Rotate 180" 3, "Mirror vertical" 4, "Mirror horizontal and
// rotate 270 CW" 5, "Rotate 270 CW" 6, "Mirror horizontal and rotate 90 CW" 7,
// "Rotate 90 CW" 8, "Mirror horizontal" 2. Returns 0 when none is found (the
// normal orientation, an empty or unknown value): the image needs no call.
// Never derive the code from an EXIF number or from
// QImageReader::transformation(): codes 6 and 8 are not the EXIF values 6 and 8.
int orientation_code(const QString& orientation_text);
}
