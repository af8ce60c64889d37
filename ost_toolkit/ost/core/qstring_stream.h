#pragma once

// Qt
#include <QString>

// STL
#include <ostream>

// Writes the string as UTF-8 bytes.
std::ostream& operator<<(std::ostream& stream, const QString& text);
