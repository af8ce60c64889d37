// From handing tagged 6-megapixel JPEGs to the main window until every new
// name is computed and every thumbnail is shown, against the same work done
// with no program around it: exiftool reading the files in one batch, and a
// QImageReader decode-and-scale loop on two threads.
// Usage: bench_end_to_end [count (500)] [photo folder (made once, then reused)]
//
// The large batch: 10,000 small tagged JPEGs (made in a few seconds) through
// the image list model alone and through the window: all names computed, the
// last thumbnail, a sort change, a thumbnail drag, the rename until the list
// is cleared, and the peak memory against the thumbnails' own pixels.
// Usage: bench_end_to_end large [count (10000)]; with BENCH_SCREENSHOT=file.png
// it also saves a picture of the loaded window.
// The strip alone, reordering and dragging tiles: bench_end_to_end strip [count (10000)]

// Local
#include "window/MainWindow.h"
#include "editors/custom_tableview_header.h"
#include "renaming/filenames_list_model.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "renaming/presets_model.h"
#include "ost/widgets/button_dark.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

// STL
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

// POSIX
#include <sys/resource.h>

namespace
{
// Returns count paths photo_0000.jpg onward in folder and makes only those that do not exist yet,
// so a folder given on the command line is built once and reused by later runs.
QStringList make_photos(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    QStringList missing;
    for (int number = 0; number < count; ++number) {
        const QString path = QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(number, 4, 10, QLatin1Char('0'));
        paths.append(path);
        if (!QFileInfo::exists(path))
            missing.append(path);
    }
    // When every file is already there, nothing is drawn or tagged.
    if (missing.isEmpty())
        return paths;
    std::printf("making %d photos of 3000 x 2000 in %s ...\n", int(missing.size()), qPrintable(folder));
    std::fflush(stdout);
    // One image buffer serves every missing file; each pass paints over it whole.
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int index = 0; index < missing.size(); ++index) {
        // The hue steps by 37 degrees a file, modulo 360, so neighbouring photos differ: file 2
        // starts at hue 74 and ends at 164.
        QLinearGradient gradient(0, 0, 3000, 2000);
        gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 220));
        gradient.setColorAt(1, QColor::fromHsv((index * 37 + 90) % 360, 200, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(missing[index], "JPEG", 85);
    }
    // All new files are tagged in one call, after they are all saved.
    photo_fixture::tag(missing, photo_fixture::camera_tags());
    return paths;
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes its argument by value, so sorting leaves the caller's list alone; for an even count it
// returns the upper of the two middle values, and 0 for an empty list.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

double slowest(const QVector<double>& values)
{
    return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// Reads ru_maxrss as kilobytes and divides by 1024 for megabytes.
double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A few small tagged JPEGs, copied byte for byte under `count` names: exiftool
// tags the few, the copies cost only their writing.
QStringList make_small_photos(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QList<QByteArray> templates;
    // Sixteen templates are drawn and tagged; all the photos are copies of them.
    for (int index = 0; index < 16; ++index) {
        const QString path = QStringLiteral("%1/template_%2.jpg").arg(folder).arg(index);
        QImage image(160, 120, QImage::Format_RGB32);
        QLinearGradient gradient(0, 0, 160, 120);
        gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 220));
        gradient.setColorAt(1, QColor::fromHsv((index * 37 + 90) % 360, 200, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(path, "JPEG", 85);
        // Each template gets a date of its own, day index + 1, so a date sort has something to
        // order, and orientation 1.
        photo_fixture::tag_list tags = photo_fixture::camera_tags();
        for (auto& tag : tags)
            if (tag.first == QLatin1String("DateTimeOriginal"))
                tag.second = QStringLiteral("2024:05:%1 07:08:09").arg(index + 1, 2, 10, QLatin1Char('0'));
            else if (tag.first == QLatin1String("Orientation#"))
                tag.second = QStringLiteral("1");
        photo_fixture::tag(path, tags);
        // The tagged bytes are kept in memory and the template file removed, so only the photo_
        // files remain in the folder.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        templates.append(file.readAll());
        file.close();
        QFile::remove(path);
    }
    QStringList paths;
    for (int number = 0; number < count; ++number) {
        const QString path = QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(number, 5, 10, QLatin1Char('0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Photo n is a copy of template n % 16, so the same 16 dates repeat across the batch.
        file.write(templates[number % templates.size()]);
        paths.append(path);
    }
    return paths;
}

void send_mouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // Press and release carry the left button as the acting button, a move carries none; buttons
    // passes the held state separately.
    QMouseEvent event(type, QPointF(local), target->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The strip alone, tiles without thumbnails: reversing the order, settled.
int run_strip(int count)
{
    image_preview_list strip;
    strip.resize(1200, 165);
    strip.show();
    QStringList paths;
    // The paths lead nowhere, so the tiles are timed without thumbnails.
    for (int number = 0; number < count; ++number)
        paths.append(QStringLiteral("/nowhere/tile_%1.gif").arg(number, 5, 10, QLatin1Char('0')));
    QElapsedTimer timer;
    timer.start();
    strip.add_previews(paths);
    QCoreApplication::processEvents();
    std::printf("strip, %d tiles added:    %8.1f ms\n", count, milliseconds(timer));
    for (int round = 0; round < 3; ++round) {
        // Each round reverses the previous order, so set_order always meets a changed list.
        std::reverse(paths.begin(), paths.end());
        timer.restart();
        strip.set_order(paths);
        QCoreApplication::processEvents();
        std::printf("strip, order reversed:    %8.1f ms\n", milliseconds(timer));
    }
    image_preview* first = strip.previews().first();
    // The grab point lies 90, 70 inside the first tile and is kept in strip coordinates; at maps a
    // strip point back into the tile at each call, so the drag path stays fixed in the strip even
    // when the tile moves under it.
    const QPoint start = first->mapTo(&strip, QPoint(90, 70));
    auto at = [&](const QPoint& strip_point) { return first->mapFrom(&strip, strip_point); };
    timer.restart();
    send_mouse(first, QEvent::MouseButtonPress, at(start), Qt::LeftButton);
    // Four moves of 60 pixels each, 240 in all, with events processed after each; the release
    // lands at the last move's point.
    for (int step = 1; step <= 4; ++step) {
        send_mouse(first, QEvent::MouseMove, at(start + QPoint(60 * step, 0)), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(240, 0)), Qt::NoButton);
    QCoreApplication::processEvents();
    std::printf("strip, tile dragged:      %8.1f ms\n", milliseconds(timer));
    std::printf("peak RSS:                 %8.1f MB\n", peak_rss_mb());
    return 0;
}

int run_large(int count)
{
    const int rounds = 5;
    QTemporaryDir scratch;
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = make_small_photos(scratch.filePath(QStringLiteral("photos")), count);
    std::printf("made %d photos of 160 x 120 in %.1f s\n", count, seconds(timer));
    std::fflush(stdout);

    double model_seconds = 0;
    {
        images_table_model model;
        timer.restart();
        model.add_files(paths);
        model_seconds = seconds(timer);
    }

    // Made on the heap and deleted only after the rename, so the timed rename runs in a live
    // window.
    auto* window = new MainWindow;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "The window was not exposed; figures may include its first paint.\n");
    // findChild returns the first child of each type it finds.
    auto* names = window->findChild<filenames_list_model*>();
    auto* strip = window->findChild<image_preview_list*>();
    auto* images = window->findChild<images_table_model*>();

    timer.restart();
    window->files_dropped(paths);
    // Reading column 1 of every row forces every new name to be built, so names_seconds covers all
    // of them.
    for (int row = 0; row < names->rowCount(); ++row)
        names->index(row, 1).data();
    const double names_seconds = seconds(timer);
    // Polls until no tile is waiting, for up to an hour; the timer is not restarted, so the
    // thumbnail time includes the name time.
    const bool all_shown = QTest::qWaitFor(
        [strip] {
            for (image_preview* tile : strip->previews())
                if (tile->waiting())
                    return false;
            return true;
        },
        3600 * 1000);
    const double thumbnails_seconds = seconds(timer);
    QCoreApplication::processEvents();
    // A picture of the loaded window, to look at.
    if (qEnvironmentVariableIsSet("BENCH_SCREENSHOT"))
        window->grab().save(qEnvironmentVariable("BENCH_SCREENSHOT"));

    // Sums the bytes of every tile's thumbnail image; the final report subtracts them from the
    // peak memory.
    qint64 thumbnail_bytes = 0;
    for (image_preview* tile : strip->previews())
        thumbnail_bytes += tile->thumbnail().sizeInBytes();

    // Time to attach a profiler to the sort and the drag that follow.
    if (qEnvironmentVariableIsSet("BENCH_PAUSE_MS")) {
        std::printf("pausing before the sort changes\n");
        std::fflush(stdout);
        QTest::qWait(qEnvironmentVariableIntValue("BENCH_PAUSE_MS"));
    }
    // Each step five times: this machine's speed wanders, the median is the
    // figure, the slowest shows how far it wanders.
    QComboBox* sort = window->findChild<custom_tableview_header*>()->sort_combobox;
    QVector<double> sort_times;
    QVector<double> date_sort_times;
    for (int round = 0; round < rounds; ++round) {
        timer.restart();
        // Indexes 1 and 3 are the choices printed below as names descending and newest first; each
        // change is timed until its events are processed.
        sort->setCurrentIndex(1);
        QCoreApplication::processEvents();
        sort_times.append(milliseconds(timer));
        timer.restart();
        sort->setCurrentIndex(3);
        QCoreApplication::processEvents();
        date_sort_times.append(milliseconds(timer));
    }

    // The first visible tile, dragged past its right neighbour.
    QVector<double> drag_times;
    bool dragged = true;
    for (int round = 0; round < rounds; ++round) {
        // Before each drag the sort is set to index 0 or 1 in turn, so each round starts from a
        // sorted order rather than from the previous drag's result.
        sort->setCurrentIndex(round % 2 == 0 ? 0 : 1);
        QCoreApplication::processEvents();
        image_preview* first = strip->previews().first();
        const QPoint start = first->mapTo(strip, QPoint(90, 70));
        // Same mapping as in the strip case: the path is fixed in strip coordinates.
        auto at = [&](const QPoint& strip_point) { return first->mapFrom(strip, strip_point); };
        timer.restart();
        send_mouse(first, QEvent::MouseButtonPress, at(start), Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            send_mouse(first, QEvent::MouseMove, at(start + QPoint(60 * step, 0)), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        send_mouse(first, QEvent::MouseButtonRelease, at(start + QPoint(240, 0)), Qt::NoButton);
        QCoreApplication::processEvents();
        drag_times.append(milliseconds(timer));
        // dragged stays true only when every round leaves the sort combobox at index 6; any other
        // index prints "(no order change)".
        dragged = dragged && sort->currentIndex() == 6;
    }

    // A text block "r_" is added before the click.
    window->findChild<QLineEdit*>(QStringLiteral("text_field"))->setText(QStringLiteral("r_"));
    window->findChild<ost::button_dark*>(QStringLiteral("button_add_text_block"))->click();
    timer.restart();
    window->findChild<ost::button_dark*>(QStringLiteral("button_rename"))->click();
    // The rename time runs from the click until the image model has no rows, waiting up to an
    // hour.
    const bool cleared = QTest::qWaitFor([images] { return images->rowCount() == 0; }, 3600 * 1000);
    const double rename_seconds = seconds(timer);
    // Lets events still pending after the clearing run before the window is deleted.
    QTest::qWait(100);
    delete window;

    // Divides by 1024 squared, the same megabytes as peak_rss_mb, so the two can be subtracted.
    const double pixels_mb = double(thumbnail_bytes) / (1024.0 * 1024.0);
    const double peak = peak_rss_mb();
    std::printf("files: %d (160 x 120 JPEG)\n", count);
    std::printf("model add_files:                 %8.2f s\n", model_seconds);
    std::printf("window, all names computed:      %8.2f s  (%.2f x model; goal <= 1.3)\n", names_seconds,
                names_seconds / model_seconds);
    std::printf("window, last thumbnail:          %8.2f s%s\n", thumbnails_seconds,
                all_shown ? "" : "  (not every thumbnail arrived)");
    std::printf("sort change, names descending:   %8.1f ms (goal < 200; slowest of %d %.1f)\n", median(sort_times),
                rounds, slowest(sort_times));
    std::printf("sort change, newest first:       %8.1f ms (goal < 200; slowest of %d %.1f)\n", median(date_sort_times),
                rounds, slowest(date_sort_times));
    std::printf("thumbnail drag:                  %8.1f ms (goal < 200; slowest of %d %.1f)%s\n", median(drag_times),
                rounds, slowest(drag_times), dragged ? "" : "  (no order change)");
    std::printf("rename click until cleared:      %8.2f s%s\n", rename_seconds, cleared ? "" : "  (not cleared)");
    std::printf("peak RSS:                        %8.1f MB\n", peak);
    std::printf("thumbnails' pixels:              %8.1f MB\n", pixels_mb);
    std::printf("peak RSS - thumbnails' pixels:   %8.1f MB (goal <= 150)\n", peak - pixels_mb);
    return 0;
}
}

int main(int argc, char** argv)
{
    // Runs without a display unless QT_QPA_PLATFORM is already set.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane bench"));
    presets_model::register_metatypes();

    // "strip" and "large" take the count from the second argument; std::max keeps it at least 1,
    // also when atoi returns 0 for text that is not a number.
    if (argc > 1 && qstrcmp(argv[1], "strip") == 0)
        return run_strip(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000);
    if (argc > 1 && qstrcmp(argv[1], "large") == 0) {
        const int large_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
        const int result = run_large(large_count);
        // Stops the exiftool process if one is still running before the program returns.
        ost::exiftool::shutdown_if_running();
        return result;
    }

    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QTemporaryDir scratch;
    // A folder given as the second argument outlives the run; otherwise the photos are made in a
    // temporary folder removed at exit.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.filePath(QStringLiteral("photos"));
    const QStringList paths = make_photos(folder, count);

    // The program.
    double program = 0;
    {
        // The window lives only in this block and is destroyed before the baselines start.
        MainWindow window;
        window.show();
        QElapsedTimer timer;
        timer.start();
        window.files_dropped(paths);
        auto* names = window.findChild<filenames_list_model*>();
        for (int row = 0; row < names->rowCount(); ++row)
            names->index(row, 1).data();
        auto* strip = window.findChild<image_preview_list*>();
        // The program's time runs from the drop until no tile is waiting, names included.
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
    // Stops the program's own exiftool before the bare exiftool batch is timed.
    ost::exiftool::shutdown_if_running();

    // exiftool reading every file in one batch.
    QElapsedTimer timer;
    timer.start();
    QProcess exiftool;
    // One exiftool process gets every path as an argument; this process waits up to an hour for it
    // to finish.
    QStringList arguments = {QStringLiteral("-args"), QStringLiteral("-sort"), QStringLiteral("-fast")};
    arguments.append(paths);
    exiftool.start(photo_fixture::exiftool_program(), arguments);
    exiftool.waitForFinished(3600 * 1000);
    const double exif = seconds(timer);

    // Decode and scale on two threads.
    timer.restart();
    std::atomic<int> next{0};
    auto decode = [&] {
        // Each thread takes the next index from the shared atomic with a post-increment, so every
        // file is decoded once and the threads stop at paths.size().
        for (int index = next++; index < paths.size(); index = next++) {
            QImageReader reader(paths[index]);
            // Turning the automatic transform off decodes the pixels as stored.
            reader.setAutoTransform(false);
            const QImage image = reader.read();
            // Scales to 145 pixels wide with the fast transformation; the thumbnail is only made
            // and dropped.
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
    // The last ratio sets the program against both baselines added together.
    std::printf("ratio program / exiftool:          %.2f\n", program / exif);
    std::printf("ratio program / decode:            %.2f\n", program / pixels);
    std::printf("ratio program / (exiftool+decode): %.2f\n", program / (exif + pixels));
    return 0;
}
