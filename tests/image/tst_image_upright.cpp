// Thumbnail-style decoding: PNG, TIFF and JPEG files written here, tagged by
// the real exiftool with every orientation 1 to 8, decoded as stored, turned
// upright once through the orientation text table, corner colours checked.

// Local
#include "process_movement.h"
#include "fifo_file.h"
#include "image_test_helpers.h"
#include "ost/image/image_upright.h"
#include "ost/image/orientation_code.h"

// Qt
#include <QtTest>
#include <QProcess>
#include <QTemporaryDir>

// STL
#include <atomic>
#include <thread>

namespace
{
const QString exiftool_program = QStringLiteral("/usr/bin/exiftool");

// The upright picture: 64 x 32, four solid quadrants (edges on 16-pixel
// boundaries so JPEG blocks keep the corners clean).
const QRgb top_left = qRgb(220, 30, 30);
const QRgb top_right = qRgb(30, 200, 40);
const QRgb bottom_left = qRgb(30, 40, 210);
const QRgb bottom_right = qRgb(240, 240, 240);
const int upright_width = 64;
const int upright_height = 32;

QRgb upright_colour(int x, int y)
{
    const bool right = x >= upright_width / 2;
    const bool bottom = y >= upright_height / 2;
    return bottom ? (right ? bottom_right : bottom_left) : (right ? top_right : top_left);
}

// The stored picture that a viewer shows upright for an EXIF orientation:
// where stored column c and row r appear on screen (EXIF's definition of
// which side row 0 and column 0 show on).
QPoint displayed_at(int orientation, int c, int r)
{
    const int w = upright_width;
    const int h = upright_height;
    switch (orientation) {
    case 2:
        return QPoint(w - 1 - c, r); // row 0 top, column 0 right
    case 3:
        return QPoint(w - 1 - c, h - 1 - r); // row 0 bottom, column 0 right
    case 4:
        return QPoint(c, h - 1 - r); // row 0 bottom, column 0 left
    case 5:
        return QPoint(r, c); // row 0 left, column 0 top
    case 6:
        return QPoint(w - 1 - r, c); // row 0 right, column 0 top
    case 7:
        return QPoint(w - 1 - r, h - 1 - c); // row 0 right, column 0 bottom
    case 8:
        return QPoint(r, h - 1 - c); // row 0 left, column 0 bottom
    default:
        return QPoint(c, r);
    }
}

QImage stored_picture(int orientation)
{
    const bool swapped = orientation >= 5;
    QImage stored(swapped ? upright_height : upright_width, swapped ? upright_width : upright_height,
                  QImage::Format_RGB32);
    for (int r = 0; r < stored.height(); ++r)
        for (int c = 0; c < stored.width(); ++c) {
            const QPoint shown = displayed_at(orientation, c, r);
            stored.setPixel(c, r, upright_colour(shown.x(), shown.y()));
        }
    return stored;
}

bool close_to(QRgb actual, QRgb expected)
{
    const int tolerance = 24;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString exiftool(const QStringList& arguments)
{
    QProcess process;
    process.start(exiftool_program, arguments);
    if (!finish_unless_stuck(process) || process.exitCode() != 0)
        return QStringLiteral("<exiftool failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
}

class tst_image_upright : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(exiftool_program).isExecutable())
            QSKIP("the real exiftool is not installed");
        QVERIFY(directory.isValid());
        // One exiftool run per orientation tags the three formats; one more
        // reads every printed value back, as the metadata cache would hold it.
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QStringList arguments{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                  QStringLiteral("-Orientation#=%1").arg(orientation)};
            for (const QString& format : formats()) {
                const QString path = picture_path(format, orientation);
                QVERIFY(stored_picture(orientation).save(path, nullptr, 100));
                arguments << path;
            }
            QCOMPARE(exiftool(arguments), QString());
        }
        const QString printed = exiftool({QStringLiteral("-q"), QStringLiteral("-p"),
                                          QStringLiteral("${FileName}|${Orientation}"), directory.path()});
        for (const QString& line : printed.split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.trimmed().split('|');
            if (parts.size() == 2)
                orientation_texts[parts[0]] = parts[1];
        }
        QCOMPARE(orientation_texts.size(), 24);
    }

    void every_format_comes_out_upright_once_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("orientation");
        for (const QString& format : formats())
            for (int orientation = 1; orientation <= 8; ++orientation)
                QTest::newRow(qPrintable(QStringLiteral("%1 orientation %2").arg(format).arg(orientation)))
                    << format << orientation;
    }
    void every_format_comes_out_upright_once()
    {
        QFETCH(QString, format);
        QFETCH(int, orientation);
        const QString path = picture_path(format, orientation);
        const QString orientation_text = orientation_texts.value(QFileInfo(path).fileName());
        QVERIFY2(!orientation_text.isEmpty(), qPrintable(path));
        QCOMPARE(ost::orientation_code(orientation_text) == 0, orientation == 1);

        QImage image = ost::read_image_as_stored(path);
        QVERIFY(!image.isNull());
        ost::turn_upright(image, orientation_text);

        QCOMPARE(image.size(), QSize(upright_width, upright_height));
        const struct
        {
            int x, y;
            QRgb colour;
        } corners[] = {{1, 1, top_left},
                       {upright_width - 2, 1, top_right},
                       {1, upright_height - 2, bottom_left},
                       {upright_width - 2, upright_height - 2, bottom_right}};
        for (const auto& corner : corners)
            QVERIFY2(close_to(image.pixel(corner.x, corner.y), corner.colour),
                     qPrintable(QStringLiteral("%1 at %2,%3 is %4, expected %5")
                                    .arg(orientation_text)
                                    .arg(corner.x)
                                    .arg(corner.y)
                                    .arg(image.pixel(corner.x, corner.y), 8, 16)
                                    .arg(corner.colour, 8, 16)));
    }

    // The decoded image may share its pixels with another QImage; only the
    // turned image changes.
    void turning_leaves_other_copies_alone()
    {
        const QImage stored = stored_picture(6).convertToFormat(QImage::Format_ARGB32);
        QImage image = stored;
        const QImage snapshot = stored.copy();
        ost::turn_upright(image, QStringLiteral("Rotate 90 CW"));
        QCOMPARE(stored, snapshot);
        QCOMPARE(image.size(), QSize(upright_width, upright_height));
        QCOMPARE(image.pixel(0, 0), top_left);
    }

    void turn_without_memory_leaves_the_image_and_reports()
    {
        recorded_reports reports;
        QImage image = stored_picture(8);
        const QImage before = image;
        {
            failing_qimage_allocations failing;
            ost::turn_upright(image, QStringLiteral("Rotate 270 CW"));
        }
        QCOMPARE(image.size(), before.size());
        QCOMPARE(image.pixel(3, 5), before.pixel(3, 5));
        QCOMPARE(reports.taken(), QVector<QSize>{QSize(upright_width, upright_height)});
    }

    void unreadable_file_gives_a_null_image()
    {
        const QString path = directory.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        QImage image = ost::read_image_as_stored(path);
        QVERIFY(image.isNull());
        ost::turn_upright(image, QStringLiteral("Rotate 90 CW"));
        QVERIFY(image.isNull());
    }

    // The suffix is only the first guess: a file named for one format and
    // holding another is read by its content.
    void content_decides_over_the_suffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG named .jpg") << "png_inside.jpg" << QByteArray("PNG");
        QTest::newRow("JPEG named .tif") << "jpeg_inside.tif" << QByteArray("JPEG");
        QTest::newRow("TIFF without suffix") << "tiff_inside" << QByteArray("TIFF");
    }

    void content_decides_over_the_suffix()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString path = directory.filePath(name);
        QVERIFY(stored_picture(1).save(path, format.constData(), 100));
        const QImage image = ost::read_image_as_stored(path);
        QCOMPARE(image.size(), QSize(upright_width, upright_height));
        QVERIFY(close_to(image.pixel(1, 1), top_left));
        QVERIFY(close_to(image.pixel(upright_width - 2, upright_height - 2), bottom_right));
    }

    // Opening a FIFO for reading waits for a writer: nothing but a regular
    // file is read, and the answer comes at once.
    void fifo_gives_a_null_image_at_once()
    {
        const QString path = directory.filePath(QStringLiteral("pipe.png"));
        fifo_file fifo(path);
        QVERIFY(fifo.ok());
        std::atomic<bool> done{false};
        QImage image;
        std::thread reader([&] {
            image = ost::read_image_as_stored(path);
            done = true;
        });
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, slow_work_ms);
        fifo.release_readers();
        reader.join();
        QVERIFY(returned);
        QVERIFY(image.isNull());
    }

private:
    static QStringList formats() { return {QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("jpg")}; }
    QString picture_path(const QString& format, int orientation) const
    {
        return directory.filePath(QStringLiteral("o%1.%2").arg(orientation).arg(format));
    }

    QTemporaryDir directory;
    QHash<QString, QString> orientation_texts;
};

QTEST_GUILESS_MAIN(tst_image_upright)
#include "tst_image_upright.moc"
