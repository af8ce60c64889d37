#pragma once

// Qt
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

// Makes real image files for tests and tags them with the real exiftool.
namespace photo_fixture
{
// Tag name (as exiftool takes it on its command line, e.g. "FNumber" or
// "Orientation#") and the value to write.
using tag_list = QList<QPair<QString, QString>>;

// The exiftool program the fixture runs.
QString exiftool_program();

// Writes a plain image of `size` in `format` ("JPEG", "TIFF" or "PNG").
bool make_image(const QString& path, const QByteArray& format = "JPEG", const QSize& size = QSize(64, 48),
                const QColor& colour = QColor(200, 80, 40));

// Writes `tags` into every file of `paths` in place with one exiftool run.
// Returns false (and prints exiftool's output) when exiftool fails.
bool tag(const QStringList& paths, const tag_list& tags);
bool tag(const QString& path, const tag_list& tags);

// make_image followed by tag; the format follows the suffix (jpg/jpeg, tif/tiff,
// png).
bool make_photo(const QString& path, const tag_list& tags, const QSize& size = QSize(64, 48));

// Runs exiftool with `arguments` and returns its standard output.
QByteArray run_exiftool(const QStringList& arguments, int timeout_ms = 60000);

// A typical camera's tag set, used by the round-trip tests.
tag_list camera_tags();
}
