#pragma once

// Qt
#include <QStringList>

namespace ost
{
// "*.3fr" ... "*.x3f": the suffixes that mark a camera-raw file. Built once, never changed.
const QStringList& camera_raw_patterns();

// True when the lower-cased suffix equals a pattern without its "*.".
bool is_camera_raw_suffix(const QString& lower_case_suffix);
} // namespace ost
