#pragma once

// Qt
#include <QString>

// STL
#include <map>

namespace ost
{
// Tag name as ExifTool prints it in argument format (no leading '-') to the
// tag's printed value, ordered by QString's operator<.
using exif_tag_map = std::map<QString, QString>;
}
