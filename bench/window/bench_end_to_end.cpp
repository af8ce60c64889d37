// From handing tagged 6-megapixel JPEGs to the main window until every new
// name is computed and every thumbnail is shown, against the same work done
// with no program around it: exiftool reading the files in one batch, and a
// QImageReader decode-and-scale loop on two threads.
// Usage: bench_end_to_end [count (500)] [photo folder (made once, then reused)]

// Local
#include "window/MainWindow.h"
#include "renaming/filenames_list_model.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "photo_fixture.h"
#include "renaming/presets_model.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
QStringList make_photos(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    QStringList missing;
    for (int number = 0; number < count; ++number)
    {
        const QString path = QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(number, 4, 10, QLatin1Char('0'));
        paths.append(path);
        if (!QFileInfo::exists(path))
            missing.append(path);
    }
    if (missing.isEmpty())
        return paths;
    std::printf("making %d photos of 3000 x 2000 in %s ...\n", int(missing.size()), qPrintable(folder));
    std::fflush(stdout);
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int index = 0; index < missing.size(); ++index)
    {
        QLinearGradient gradient(0, 0, 3000, 2000);
        gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 220));
        gradient.setColorAt(1, QColor::fromHsv((index * 37 + 90) % 360, 200, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(missing[index], "JPEG", 85);
    }
    photo_fixture::tag(missing, photo_fixture::camera_tags());
    return paths;
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane bench"));
    presets_model::register_metatypes();

    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.filePath(QStringLiteral("photos"));
    const QStringList paths = make_photos(folder, count);

    // The program.
    double program = 0;
    {
        MainWindow window;
        window.show();
        QElapsedTimer timer;
        timer.start();
        window.files_dropped(paths);
        auto* names = window.findChild<filenames_list_model*>();
        for (int row = 0; row < names->rowCount(); ++row)
            names->index(row, 1).data();
        auto* strip = window.findChild<image_preview_list*>();
        const bool all_shown = QTest::qWaitFor(
            [strip] {
                for (image_preview* tile : strip->previews())
                    if (tile->waiting())
                        return false;
                return true;
            },
            3600 * 1000);
        program = seconds(timer);
        if (!all_shown)
            std::printf("not every thumbnail arrived\n");
    }
    ost::exiftool::shutdown_if_running();

    // exiftool reading every file in one batch.
    QElapsedTimer timer;
    timer.start();
    QProcess exiftool;
    QStringList arguments = {QStringLiteral("-args"), QStringLiteral("-sort"), QStringLiteral("-fast")};
    arguments.append(paths);
    exiftool.start(photo_fixture::exiftool_program(), arguments);
    exiftool.waitForFinished(3600 * 1000);
    const double exif = seconds(timer);

    // Decode and scale on two threads.
    timer.restart();
    std::atomic<int> next{0};
    auto decode = [&] {
        for (int index = next++; index < paths.size(); index = next++)
        {
            QImageReader reader(paths[index]);
            reader.setAutoTransform(false);
            const QImage image = reader.read();
            const QImage thumbnail = image.scaledToWidth(145, Qt::FastTransformation);
            Q_UNUSED(thumbnail);
        }
    };
    std::thread first(decode);
    std::thread second(decode);
    first.join();
    second.join();
    const double pixels = seconds(timer);

    std::printf("files: %d (3000 x 2000 JPEG)\n", count);
    std::printf("program, drop to last thumbnail: %.2f s, %.1f thumbnails/s\n", program, count / program);
    std::printf("exiftool, one batch:              %.2f s\n", exif);
    std::printf("decode and scale, two threads:    %.2f s\n", pixels);
    std::printf("ratio program / exiftool:          %.2f\n", program / exif);
    std::printf("ratio program / decode:            %.2f\n", program / pixels);
    std::printf("ratio program / (exiftool+decode): %.2f\n", program / (exif + pixels));
    return 0;
}
