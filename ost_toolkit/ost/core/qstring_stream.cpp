/*
 * Streams a QString as its UTF-8 bytes, written without any conversion.
 */
#include "ost/core/qstring_stream.h"

// Qt
#include <QByteArray>

std::ostream& operator<<(std::ostream& stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    stream.write(bytes.constData(), bytes.size());
    return stream;
}
