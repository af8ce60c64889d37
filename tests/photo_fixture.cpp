/*
 * Makes small image files with QImage and writes tags into them by running exiftool as a child
 * process. Both tag and run_exiftool find the program through exiftool_program and wait with
 * finish_unless_stuck, so an exiftool that is slow but still working is waited for, while one that
 * has stood still too long is killed. make_photo picks the image format from the file suffix,
 * writes the pixels, and calls tag only when it has tags to write.
 */
#include "process_movement.h"
#include "photo_fixture.h"

// Qt
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

// STL
#include <algorithm>

namespace photo_fixture
{
// Looks the program up on PATH first. If it is not found there, the fixed fallback path is used;
// when that path does not exist either, start fails and the callers print errorString.
QString exiftool_program()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/exiftool") : found;
}

bool make_image(const QString& path, const QByteArray& format, const QSize& size, const QColor& colour)
{
    // RGB32 works for all three formats make_photo asks for, and the whole image is filled before
    // the diagonal is drawn over it.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A diagonal, so an orientation change is visible in the pixels.
    for (int i = 0; i < std::min(size.width(), size.height()); ++i)
        image.setPixel(i, i, qRgb(255, 255, 255));
    // A failed save, such as to a folder that does not exist, gives false, and make_photo passes
    // it on without running exiftool.
    return image.save(path, format.constData());
}

QByteArray run_exiftool(const QStringList& arguments, int timeout_ms)
{
    QProcess process;
    // Separate channels keep exiftool's warnings on standard error out of the bytes returned.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(exiftool_program(), arguments);
    // timeout_ms is how long exiftool may stand still, not how long it may run in all. A failed
    // start or a killed process both give an empty result.
    if (!process.waitForStarted(10000) || !finish_unless_stuck(process, timeout_ms)) {
        qWarning() << "exiftool did not run:" << process.errorString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

bool tag(const QStringList& paths, const tag_list& tags)
{
    // -overwrite_original makes exiftool rewrite each file in place rather than keep a backup copy
    // beside it.
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-overwrite_original")};
    // Each pair becomes one "-Name=Value" argument; for example ("ISO", "400") gives "-ISO=400".
    for (const auto& [name, value] : tags)
        arguments << QStringLiteral("-%1=%2").arg(name, value);
    // Marks the end of the options, so every argument after it is taken as a file.
    arguments << QStringLiteral("--");
    for (const QString& path : paths)
        arguments << QFileInfo(path).absoluteFilePath();
    QProcess process;
    process.start(exiftool_program(), arguments);
    // Uses the default still limit from test_patience.h, unlike run_exiftool, whose callers choose
    // their own.
    if (!process.waitForStarted(10000) || !finish_unless_stuck(process)) {
        qWarning() << "exiftool did not run:" << process.errorString();
        return false;
    }
    // A crash counts as failure here, and so does a normal exit with a non-zero code, which
    // exiftool gives when it could not write a file.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "exiftool failed:" << process.readAllStandardError() << process.readAllStandardOutput();
        return false;
    }
    return true;
}

bool tag(const QString& path, const tag_list& tags)
{
    // Wraps the single path in a list so both overloads go through the same exiftool run.
    return tag(QStringList{path}, tags);
}

bool make_photo(const QString& path, const tag_list& tags, const QSize& size)
{
    // Any suffix other than tif, tiff or png, including jpg, jpeg or none at all, is written as
    // JPEG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format = "JPEG";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        format = "TIFF";
    else if (suffix == QLatin1String("png"))
        format = "PNG";
    if (!make_image(path, format, size))
        return false;
    // With an empty tag list exiftool is never started, so the result is just that of make_image.
    return tags.isEmpty() || tag(path, tags);
}

tag_list camera_tags()
{
    // "Orientation#" carries the '#' so that exiftool writes the number as given instead of
    // converting it from a name.
    return {
        {QStringLiteral("FNumber"), QStringLiteral("2.8")},
        {QStringLiteral("ISO"), QStringLiteral("400")},
        {QStringLiteral("FocalLength"), QStringLiteral("35")},
        {QStringLiteral("ExposureTime"), QStringLiteral("1/250")},
        {QStringLiteral("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09")},
        {QStringLiteral("Orientation#"), QStringLiteral("6")},
        {QStringLiteral("Rating"), QStringLiteral("4")},
        {QStringLiteral("LensModel"), QStringLiteral("Test Lens 35mm F2.8")},
        {QStringLiteral("Model"), QStringLiteral("Test Camera X1")},
        {QStringLiteral("UserComment"), QStringLiteral("Harbour at dawn")},
    };
}
}
