// Thumbnail tiles and their jobs: upright thumbnails from real tagged files,
// the tile geometry, cancelling, dropping the queue and the tile's mouse areas.

// Local
#include "test_patience.h"
#include "fifo_file.h"
#include "metadata/exif_cache.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "thumbnails/image_resources.h"
#include "metadata/images_table_model.h"
#include "photo_fixture.h"
#include "renaming/thumbnail_files.h"
#include "thumbnails/thumbnail_pool.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// POSIX
#include <unistd.h>

namespace
{
// A landscape image whose left half is red and right half blue, so a turn
// shows in which corner the red ends up.
bool make_marked_image(const QString& path, const QByteArray& format)
{
    // The red half fills x 0..79 and the blue half x 80..159. After a 90° clockwise turn, red
    // covers the top half of the portrait.
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 80, 80), QColor(255, 0, 0));
    painter.end();
    return image.save(path, format.constData(), 95);
}

bool is_red(QRgb pixel)
{
    // These wide thresholds let colours blurred by JPEG compression and scaling still count as
    // pure red or blue.
    return qRed(pixel) > 180 && qBlue(pixel) < 80;
}

bool is_blue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 80;
}

void mark_metadata_ready(const QString& path)
{
    // Setting "has_data" lets a job that waits for the file's metadata go on. The tests call this
    // to release such jobs on purpose.
    exif_cache::instance()->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
}

// Resident memory of the process in MiB.
qint64 resident_mib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident page count. For example, 73000 pages at a
    // 4096-byte page size is 292 MiB. The function returns -1 when statm cannot be opened.
    const qint64 pages = statm.readAll().split(' ').value(1).toLongLong();
    return pages * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

bool wait_idle()
{
    // The job system is idle only when both counters are zero. The function returns false if that
    // takes longer than slow_work_ms.
    return QTest::qWaitFor([] { return running_thumbnail_jobs.load() == 0 && busy_thumbnail_jobs() == 0; },
                           slow_work_ms);
}
}

class tst_thumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_image_resources(); }

    void cleanupTestCase()
    {
        // Jobs still running at this point could use the exif bridge or deliver to deleted tiles.
        // So the order is: wait for them, then flush the deferred deletes, and only then shut down
        // the bridge.
        QVERIFY(wait_idle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ost::exiftool::shutdown();
    }

    void thumbnails_are_upright_once_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << "jpg" << QByteArray("JPEG");
        QTest::newRow("TIFF") << "tif" << QByteArray("TIFF");
        // The mixed-case suffix checks that the format is recognised without regard to case.
        QTest::newRow("PNG") << "Png" << QByteArray("PNG");
    }

    // Orientation 6 ("Rotate 90 CW"): the stored landscape shows as a portrait
    // with the stored left half on top, for every format alike.
    void thumbnails_are_upright_once()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, format);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("turned.") + suffix);
        QVERIFY(make_marked_image(path, format));
        QVERIFY(photo_fixture::tag(path, {{QStringLiteral("Orientation#"), QStringLiteral("6")}}));

        image_preview tile(QFileInfo(path).fileName(), path, true, 0);
        images_table_model images;
        images.add_files({path});
        QCOMPARE(exif_cache::instance()->value(path, QStringLiteral("orientation")), QStringLiteral("Rotate 90 CW"));

        // Expected size: the turned 80×160 image is scaled to the 96-pixel height, giving 48×96.
        // It is centred in the 145-wide area: (145 − 48) / 2 = 48.5, truncated to 48. With no turn
        // the result would be a landscape, and a turn applied twice would also come out landscape,
        // so either mistake fails the size check.
        QTRY_VERIFY_WITH_TIMEOUT(!tile.waiting(), slow_work_ms);
        const QImage thumbnail = tile.thumbnail();
        QCOMPARE(thumbnail.size(), QSize(48, 96));
        QCOMPARE(tile.offset_x(), 48);
        QCOMPARE(tile.offset_y(), 0);
        // Red near the top and blue near the bottom prove the image turned clockwise. A
        // counter-clockwise turn would swap them.
        QVERIFY(is_red(thumbnail.pixel(24, 10)));
        QVERIFY(is_blue(thumbnail.pixel(24, 86)));
    }

    void scaled_for_the_tile_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<int>("offset_x");
        QTest::addColumn<int>("offset_y");
        QTest::newRow("portrait") << QSize(300, 400) << QSize(72, 96) << 36 << 0;
        QTest::newRow("square") << QSize(500, 500) << QSize(96, 96) << 24 << 0;
        // Worked example for the 145×96 area. 400×300 scaled to width 145 gives a height of
        // 108.75, rounded to 109. The vertical offset is (96 − 109) / 2 = −6.5, truncated to −6.
        // For 16:9 the same steps give a height of 81.56, rounded to 82, and an offset of 7.
        QTest::newRow("4:3 landscape, taller than the area") << QSize(400, 300) << QSize(145, 109) << 0 << -6;
        QTest::newRow("16:9 landscape") << QSize(1920, 1080) << QSize(145, 82) << 0 << 7;
        // An undecodable source gives an empty result, 0×0, so it is centred as a zero-width
        // image: 145 / 2 → 72.
        QTest::newRow("undecodable") << QSize() << QSize() << 72 << 0;
    }

    void scaled_for_the_tile()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, scaled);
        QFETCH(int, offset_x);
        QFETCH(int, offset_y);
        QImage image;
        if (source.isValid()) {
            image = QImage(source, QImage::Format_ARGB32);
            image.fill(Qt::gray);
            // What a decoder found in the file stays out of the tile.
            image.setText(QStringLiteral("XML:com.adobe.xmp"), QString(10000, QLatin1Char('x')));
        }
        int x = -1;
        int y = -1;
        const QImage result = thumbnail_job::scale_for_tile(image, x, y);
        // Scaling is checked both by size and by the centre pixel keeping its grey. This ensures
        // the content is copied, not just resized.
        QCOMPARE(result.size(), scaled.isValid() ? scaled : QSize(0, 0));
        QCOMPARE(result.textKeys(), QStringList());
        if (source.isValid())
            QCOMPARE(result.pixel(result.width() / 2, result.height() / 2), QColor(Qt::gray).rgb());
        QCOMPARE(x, offset_x);
        QCOMPARE(y, offset_y);
    }

    void thumbnail_suffixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("has_job");
        QTest::newRow("upper-case JPG") << "/p/a.JPG" << true;
        QTest::newRow("jpeg") << "/p/a.jpeg" << true;
        QTest::newRow("mixed-case Png") << "/p/a.Png" << true;
        QTest::newRow("tiff") << "/p/a.tiff" << true;
        QTest::newRow("tif") << "/p/a.TIF" << true;
        QTest::newRow("gif") << "/p/a.gif" << false;
        // A name that merely equals a suffix, with no dot, must not count as an image.
        QTest::newRow("no suffix") << "/p/jpg" << false;
    }

    void thumbnail_suffixes()
    {
        QFETCH(QString, path);
        QFETCH(bool, has_job);
        QCOMPARE(image_preview_list::is_thumbnail_suffix(path), has_job);
    }

    // A tile removed while its job waits for metadata: the job ends soon,
    // delivers nothing and its end still reaches whoever listens.
    void removed_while_waiting_for_metadata()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("never_read.png"));
        QVERIFY(make_marked_image(path, "PNG"));
        const int before = running_thumbnail_jobs.load();

        auto* tile = new image_preview(QStringLiteral("never_read.png"), path, true, 0);
        // Holding the record in a shared pointer keeps it alive after the tile is deleted. This
        // lets the test still see on_end fire.
        const std::shared_ptr<thumbnail_job_record> record = tile->job_record();
        int ends = 0;
        record->on_end = [&ends](bool) { ++ends; };
        QTRY_VERIFY_WITH_TIMEOUT(running_thumbnail_jobs.load() > before, slow_work_ms);
        // This short pause lets the job finish decoding and reach its wait for metadata, which
        // never arrives because mark_metadata_ready is not called.
        QTest::qWait(150); // decoded; now waiting for metadata

        tile->cancel();
        delete tile;
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, slow_work_ms);
        // The job counter must return exactly to its starting value. A job that ended without
        // decrementing it would leave the count high.
        QCOMPARE(running_thumbnail_jobs.load(), before);
        QVERIFY(wait_idle());
    }

    // A job of a 75 MP photo ends only once its full-size image is freed:
    // whoever sees the count of running jobs drop finds the memory given back.
    void job_ends_after_its_image_is_freed()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The address sanitizer holds freed memory in quarantine, so resident memory shows no free");
#endif
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("large.jpg"));
        {
            // At 4 bytes per pixel, 10000 × 7500 is 300,000,000 bytes, about 286 MiB. The inner
            // block frees the test's own copy before memory is measured.
            QImage image(10000, 7500, QImage::Format_RGB32);
            image.fill(QColor(200, 80, 40));
            QVERIFY(image.save(path, "JPEG", 90));
        }
        // Metadata is marked ready before the tile exists, so the job decodes straight through
        // without waiting.
        mark_metadata_ready(path);
        QVERIFY(wait_idle());
        const qint64 before = resident_mib();
        std::atomic<qint64> peak{before};
        std::atomic<qint64> at_end{-1};
        // The watcher spins until a job starts, samples resident memory while any job runs, then
        // takes one reading the moment the count drops. Both loops stop after 60 seconds.
        std::thread watcher([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (running_thumbnail_jobs.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            while (running_thumbnail_jobs.load() > 0 && std::chrono::steady_clock::now() < deadline)
                peak = std::max(peak.load(), resident_mib());
            at_end = resident_mib();
        });
        auto tile = std::make_unique<image_preview>(QStringLiteral("large.jpg"), path, true, 0);
        watcher.join();
        QVERIFY(wait_idle());
        // The decoded image alone is 286 MiB.
        QVERIFY2(peak - before > 200, qPrintable(QStringLiteral("peak %1 MiB over %2").arg(peak - before).arg(before)));
        QVERIFY2(at_end - before < 100,
                 qPrintable(QStringLiteral("%1 MiB more at the end than before").arg(at_end - before)));
    }

    // Deleted without being cancelled: the job finishes and its delivery finds
    // no tile.
    void deleted_while_running()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.jpg"));
        QVERIFY(make_marked_image(path, "JPEG"));
        auto* tile = new image_preview(QStringLiteral("gone.jpg"), path, true, 0);
        const std::shared_ptr<thumbnail_job_record> record = tile->job_record();
        int ends = 0;
        record->on_end = [&ends](bool) { ++ends; };
        QTRY_VERIFY_WITH_TIMEOUT(running_thumbnail_jobs.load() > 0, slow_work_ms);
        // Metadata is marked only after the delete, so the job is still running when the tile
        // disappears. It must then finish against a record with no tile behind it.
        delete tile;
        mark_metadata_ready(path);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, slow_work_ms);
        QVERIFY(record->preview.isNull());
        QVERIFY(wait_idle());
    }

    // Dropping the queue leaves the running jobs alone; dropped jobs never run.
    void dropping_the_queue()
    {
        QTemporaryDir folder;
        std::vector<std::unique_ptr<image_preview>> tiles;
        QList<int> ends;
        for (int number = 0; number < 6; ++number) {
            const QString path = folder.filePath(QStringLiteral("q%1.png").arg(number));
            QVERIFY(make_marked_image(path, "PNG"));
            ends.append(0);
            tiles.push_back(std::make_unique<image_preview>(QFileInfo(path).fileName(), path, true, number));
            tiles.back()->job_record()->on_end = [&ends, number](bool) { ++ends[number]; };
        }
        // Only two jobs run at once, since the other four stay queued. Those two are the ones
        // drop_queued_thumbnail_jobs reports as busy.
        QTRY_COMPARE_WITH_TIMEOUT(running_thumbnail_jobs.load(), 2, slow_work_ms);
        const std::int64_t busy = drop_queued_thumbnail_jobs();
        QCOMPARE(busy, std::int64_t(2));

        for (const auto& tile : tiles)
            mark_metadata_ready(tile->file_path());
        QVERIFY(wait_idle());
        // Only tiles 0 and 1 were running, so only they end. The four dropped jobs never call
        // on_end and leave their tiles waiting.
        QTRY_COMPARE_WITH_TIMEOUT(ends[0] + ends[1], 2, slow_work_ms);
        QCOMPARE(ends.mid(2), QList<int>({0, 0, 0, 0}));
        QTRY_VERIFY_WITH_TIMEOUT(!tiles[0]->waiting() && !tiles[1]->waiting(), slow_work_ms);
        for (int number = 2; number < 6; ++number)
            QVERIFY(tiles[number]->waiting());
        {
            // thumbnail_files_in_use is read while a thumbnail_files_guard is alive. No file may
            // stay listed once all jobs have ended or been dropped.
            thumbnail_files_guard guard;
            QVERIFY(thumbnail_files_in_use.isEmpty());
        }
    }

    // A file that cannot be decoded shows the no-preview image, not a blank
    // image area, and its remove mark sits at the area's corner.
    void undecodable_file_shows_no_preview_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("text named .jpg") << QByteArray("just some text, no picture\n");
        QByteArray broken("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
        broken.append(QByteArray(64, '\x7f'));
        QTest::newRow("broken JPEG header") << broken;
    }

    void undecodable_file_shows_no_preview()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        mark_metadata_ready(path);

        image_preview tile(QStringLiteral("broken.jpg"), path, true, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!tile.waiting(), slow_work_ms);
        QVERIFY(tile.thumbnail().isNull());
        // The image area starts at (24, 24) and is 145 wide. The remove mark is centred on its
        // top-right corner: 24 + 145 = 169, 24.
        QCOMPARE(tile.remove_area().center(), QPoint(169, 24));

        // This tile is built with false for a .gif path. It serves as the reference drawing of the
        // no-preview image, and the broken file's image area must match it pixel for pixel.
        image_preview stock(QStringLiteral("broken.gif"), QStringLiteral("/nowhere/broken.gif"), false, 0);
        const QRect image_area(24, 24, 145, 96);
        const QImage drawn = tile.grab().toImage().copy(image_area);
        QCOMPARE(drawn, stock.grab().toImage().copy(image_area));
        QVERIFY(wait_idle());
    }

    // A file listed as a photo and replaced before its job reads it: the job
    // neither blocks nor reads, the tile shows the no-preview image and the
    // job count comes back.
    void replaced_before_its_job_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a FIFO") << "link";
        QTest::newRow("folder") << "folder";
    }

    void replaced_before_its_job()
    {
        QFETCH(QString, replacement);
        QTemporaryDir folder;
        QVERIFY(wait_idle());
        const int before = running_thumbnail_jobs.load();
        // Two tiles waiting for metadata that never comes hold both workers,
        // so the photo's job stays queued.
        std::vector<std::unique_ptr<image_preview>> holders;
        for (const char* name : {"hold_1.png", "hold_2.png"}) {
            const QString path = folder.filePath(QLatin1String(name));
            QVERIFY(make_marked_image(path, "PNG"));
            holders.push_back(std::make_unique<image_preview>(QLatin1String(name), path, true, 0));
        }
        // Both holder jobs have been picked up by workers. The photo's job created next can only
        // be queued behind them.
        QTRY_COMPARE_WITH_TIMEOUT(running_thumbnail_jobs.load(), before + 2, slow_work_ms);

        const QString path = folder.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(make_marked_image(path, "JPEG"));
        mark_metadata_ready(path);
        image_preview tile(QStringLiteral("photo.jpg"), path, true, 0);
        int ends = 0;
        tile.job_record()->on_end = [&ends](bool) { ++ends; };

        // The listed file is removed after its tile is queued, then replaced. The replacement is a
        // FIFO at the same path, a link to a FIFO elsewhere, or a folder.
        QVERIFY(QFile::remove(path));
        const QString pipe = folder.filePath(QStringLiteral("pipe"));
        fifo_file fifo(replacement == QLatin1String("fifo") ? path : pipe);
        QVERIFY(fifo.ok());
        if (replacement == QLatin1String("link"))
            QVERIFY(QFile::link(pipe, path));
        if (replacement == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        // Cancelling the holders frees the workers, and only now does the photo's job run. Opening
        // a FIFO for reading with no writer would block, so the job must refuse it rather than
        // read.
        for (const auto& holder : holders)
            holder->cancel();

        QTRY_VERIFY_WITH_TIMEOUT(!tile.waiting(), slow_work_ms);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, slow_work_ms);
        QVERIFY(tile.thumbnail().isNull());
        image_preview stock(QStringLiteral("photo.gif"), QStringLiteral("/nowhere/photo.gif"), false, 0);
        const QRect image_area(24, 24, 145, 96);
        QCOMPARE(tile.grab().toImage().copy(image_area), stock.grab().toImage().copy(image_area));
        QVERIFY(wait_idle());
        // The count returns to the value before the holders, so the cancelled holder jobs and the
        // photo's job have all ended.
        QCOMPARE(running_thumbnail_jobs.load(), before);
        thumbnail_files_guard guard;
        QVERIFY(thumbnail_files_in_use.isEmpty());
    }

    void shortened_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("drawn");
        const QString long_name = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.jpg");
        // The 40-character name keeps its first 8 characters and its last 12, including ".jpg",
        // joined by "...". Names only slightly over capacity, or whose excess exceeds the base
        // name, are drawn unchanged.
        QTest::newRow("40 characters, capacity 20") << long_name << 20 << QStringLiteral("abcdefgh...23456789.jpg");
        QTest::newRow("3 too long") << QStringLiteral("abcdefghijklm.jpg") << 14 << QStringLiteral("abcdefghijklm.jpg");
        QTest::newRow("excess beyond the base name")
            << QStringLiteral("ab.verylongsuffix") << 5 << QStringLiteral("ab.verylongsuffix");
    }

    void shortened_names()
    {
        QFETCH(QString, name);
        QFETCH(int, capacity);
        QFETCH(QString, drawn);
        QCOMPARE(image_preview::shortened_name(name, capacity), drawn);
    }

    void remove_area_clicks()
    {
        image_preview tile(QStringLiteral("a.gif"), QStringLiteral("/nowhere/a.gif"), false, 0);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy clicked(&tile, &image_preview::x_clicked);
        const QRect area = tile.remove_area();
        QCOMPARE(area.size(), QSize(15, 15));
        // The remove area is a 15×15 square centred on the image area's top-right corner, at (169,
        // 24).
        QCOMPARE(area.center(), QPoint(169, 24));

        QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, area.center());
        QCOMPARE(clicked.count(), 1);
        // The signal carries the tile itself, so a list holding many tiles can tell which one to
        // remove.
        QCOMPARE(clicked.at(0).at(0).value<image_preview*>(), &tile);

        QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, area.center());
        // Pressing inside the mark but releasing elsewhere is not a click, so the count stays at
        // 1.
        QTest::mouseRelease(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(tst_thumbnails)
#include "tst_thumbnails.moc"
