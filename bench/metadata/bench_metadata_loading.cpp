// Loading metadata through images_table_model::add_files (one request per file
// to the long-running exiftool) against one "exiftool -args -sort -fast" batch
// run over the same files, measured in the same run.
//
// Usage: bench_metadata_loading [files (default 300)] [rounds (default 3)]

#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"

#include <ost/exiftool/exiftool.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
void quiet_handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Drops debug and info messages and prints warnings and worse to standard error.
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// Sorts its own copy. Index size / 2 needs a non-empty vector, which rounds >= 1 guarantees.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet_handler);
    // Text that is not a number reads as 0 and is clamped to 1, like any value below 1.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 300;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Four-digit zero-padded names, photo_0000.jpg upward, so the names sort in creation
        // order.
        const QString file = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!photo_fixture::make_image(file, "JPEG", QSize(640, 480))) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file));
            return 1;
        }
        files << file;
    }
    // The checks in every round expect ISO 400 in each file after this tagging.
    if (!photo_fixture::tag(files, photo_fixture::camera_tags()))
        return 1;

    std::vector<double> model_seconds, batch_seconds;
    for (int round = 0; round < rounds; ++round) {
        // Both sides start their exiftool process inside the measurement.
        ost::exiftool::shutdown();
        QElapsedTimer timer;
        {
            // Scoped so the model is destroyed before the batch run starts, and each round begins
            // with a fresh model.
            images_table_model model;
            timer.start();
            model.add_files(files);
            model_seconds.push_back(timer.nsecsElapsed() / 1e9);
            // Run right after add_files returns and outside the timing, so they expect every row
            // and the last file's cached ISO to be present already.
            if (model.rowCount() != count ||
                exif_cache::instance()->value(files.last(), QStringLiteral("iso")) != QLatin1String("400")) {
                std::fprintf(stderr, "metadata missing\n");
                return 1;
            }
        }

        QStringList arguments = {QStringLiteral("-args"), QStringLiteral("-sort"), QStringLiteral("-fast"),
                                 QStringLiteral("-charset"), QStringLiteral("filename=utf8")};
        arguments += files;
        timer.start();
        const QByteArray output = photo_fixture::run_exiftool(arguments, 600000);
        batch_seconds.push_back(timer.nsecsElapsed() / 1e9);
        // Counts occurrences in the output, one expected per file. For 300 files it must be
        // exactly 300.
        if (output.count("-ISO=400") != count) {
            std::fprintf(stderr, "batch run incomplete\n");
            return 1;
        }
        std::printf("round %d: add_files %.3f s, batch %.3f s\n", round + 1, model_seconds.back(),
                    batch_seconds.back());
    }
    ost::exiftool::shutdown();

    const double model_time = median(model_seconds);
    const double batch_time = median(batch_seconds);
    std::printf("files: %d, rounds: %d (medians)\n", count, rounds);
    std::printf("images_table_model::add_files: %.3f s, %.1f files/s\n", model_time, count / model_time);
    std::printf("exiftool -args -sort -fast batch: %.3f s, %.1f files/s\n", batch_time, count / batch_time);
    // A value above 1 means add_files is slower. Example: 3.0 s against 2.0 s prints 1.50.
    std::printf("ratio add_files / batch: %.2f (goal <= 1.5)\n", model_time / batch_time);
    return 0;
}
