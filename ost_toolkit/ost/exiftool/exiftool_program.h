#pragma once

// Qt
#include <QString>

namespace ost
{
// Location of the ExifTool program (see exiftool_program.cpp).
QString exiftool_program();

// Toolkit-internal: points the bridge at another program (a test's fake
// ExifTool); an empty path restores the normal look-up. Takes effect at the
// next start of the worker.
void set_exiftool_program_override(const QString& path);
}
