// Memory that a folder of files with huge user comments takes when loaded
// through images_table_model::add_files: one batch of plain photos first, then
// the same number of photos that each carry an XMP-exif:UserComment of many
// characters (written by exiftool). Prints the resident memory of this process
// (ExifTool runs apart) after each batch, the peak during the second batch
// above the first batch's peak, and what stays after it. The comment stands
// alone: the EXIF one, which ExifTool would prefer, is removed.
//
// Usage: bench_metadata_memory [files (default 100)] [comment characters (default 20000000)]

#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"

#include <ost/exiftool/exiftool.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{
void quiet_handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), -1 when absent.
long status_kb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak from the current resident size.
bool reset_peak()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

double mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

bool copies(const QString& original, const QString& pattern, int count, QStringList& files)
{
    for (int i = 0; i < count; ++i) {
        const QString file = pattern.arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(original, file)) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file));
            return false;
        }
        files << file;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet_handler);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const int characters = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 20000000;

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    if (!photo_fixture::make_photo(plain, photo_fixture::camera_tags(), QSize(640, 480)))
        return 1;
    QStringList plain_files, hostile_files;
    if (!copies(plain, dir.filePath(QStringLiteral("plain_%1.jpg")), count, plain_files) ||
        !copies(plain, dir.filePath(QStringLiteral("hostile_%1.jpg")), count, hostile_files))
        return 1;
    // Each comment differs from the others, as they would in a real folder.
    QByteArray words;
    while (words.size() < characters)
        words += "a long comment ";
    for (const QString& file : hostile_files) {
        QFile text(file.chopped(4) + QStringLiteral(".txt"));
        const QByteArray comment = (QFileInfo(file).baseName().toUtf8() + ' ' + words).left(characters);
        if (!text.open(QIODevice::WriteOnly) || text.write(comment) != comment.size())
            return 1;
    }
    words.clear();
    QStringList arguments = {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                             QStringLiteral("-EXIF:UserComment="), QStringLiteral("-XMP-exif:UserComment<=%d%f.txt")};
    photo_fixture::run_exiftool(arguments + hostile_files, 3600000);
    for (const QString& file : hostile_files)
        QFile::remove(file.chopped(4) + QStringLiteral(".txt"));
    const QString hostile = hostile_files.first();

    std::printf("files per batch: %d, user comment: %d characters, file size %.1f MB\n", count, characters,
                static_cast<double>(QFileInfo(hostile).size()) / (1024.0 * 1024.0));

    images_table_model model;
    reset_peak();
    QElapsedTimer timer;
    timer.start();
    model.add_files(plain_files);
    const double plain_seconds = timer.nsecsElapsed() / 1e9;
    const long plain_rss = status_kb("VmRSS");
    const long plain_peak = status_kb("VmHWM");
    if (!reset_peak())
        std::fprintf(stderr, "cannot reset the peak: the peak below counts from the start\n");

    timer.start();
    model.add_files(hostile_files);
    const double hostile_seconds = timer.nsecsElapsed() / 1e9;
    const long hostile_peak = status_kb("VmHWM");
    const long hostile_rss = status_kb("VmRSS");
    const int kept = exif_cache::instance()->value(hostile_files.last(), QStringLiteral("user_comment")).size();
    if (kept == 0) {
        std::fprintf(stderr, "no user comment read\n");
        return 1;
    }
    ost::exiftool::shutdown();

    std::printf("plain batch:   %.2f s, resident %.1f MB, peak %.1f MB\n", plain_seconds, mb(plain_rss),
                mb(plain_peak));
    std::printf("comment batch: %.2f s, resident %.1f MB, peak %.1f MB\n", hostile_seconds, mb(hostile_rss),
                mb(hostile_peak));
    std::printf("peak above the plain batch: %.1f MB (goal < 100)\n", mb(hostile_peak - plain_peak));
    std::printf("kept after the comment batch: %.1f MB\n", mb(hostile_rss - plain_rss));
    std::printf("user comment kept in the cache: %d characters\n", kept);
    return 0;
}
