// Orientation correction over every storage: the numbered layouts, a naive
// reference on larger images, the algebra of the codes, what must survive,
// the refusals, concurrent corrections and the text-to-code table.

// Local
#include "image_test_helpers.h"
#include "ost/core/exception.h"
#include "ost/image/image_unified.h"
#include "ost/core/option_registry.h"
#include "ost/image/orientation_code.h"

// Qt
#include <QtTest>

// STL
#include <random>
#include <thread>

using simple1 = ost::image_simple<1, unsigned char>;
using simple3 = ost::image_simple<3, unsigned char>;
using simple4 = ost::image_simple<4, unsigned char>;
using crossbreed = ost::image_crossbreed;

namespace
{
// Builds a width x height image whose pixel (x, y) carries the number y * width + x + 1, so a 3 x
// 2 image reads "1 2 3 / 4 5 6". Numbering starts at 1 so that 0 can mean "not found" in layout.
template <class Impl>
ost::image_unified<Impl> numbered(int width, int height)
{
    ost::image_unified<Impl> image(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel_bytes(image, x, y, numbered_pixel(y * width + x + 1, image.bytes_per_pixel()));
    return image;
}

// Fills each row's width * bytes_per_pixel bytes through the writable plane, so bytes past the
// pixels are left alone. Each byte is the low byte of a Mersenne Twister draw, and the same seed
// always gives the same image, so a failing case can be reproduced.
template <class Impl>
ost::image_unified<Impl> random_image(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    ost::image_unified<Impl> image(width, height, false);
    const ost::image_plane plane = image.writable_plane();
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * image.bytes_per_pixel(); ++i)
            plane.row(y)[i] = static_cast<unsigned char>(random());
    return image;
}

// "3 2 1 / 6 5 4": the numbers of the pixels of a numbered image, row by row.
template <class Impl>
QString layout(const ost::image_unified<Impl>& image)
{
    // For each position it searches the numbers 1 to width * height for the one whose pixel bytes
    // match, and writes 0 when none does. The search stops at the first match, which is only
    // practical on the tiny numbered images.
    const QSize size = image.size();
    const int count = size.width() * size.height();
    QStringList rows;
    for (int y = 0; y < size.height(); ++y) {
        QStringList row;
        for (int x = 0; x < size.width(); ++x) {
            int found = 0;
            for (int n = 1; n <= count && !found; ++n)
                if (pixel_bytes(image, x, y) == numbered_pixel(n, image.bytes_per_pixel()))
                    found = n;
            row << QString::number(found);
        }
        rows << row.join(' ');
    }
    return rows.join(" / ");
}

// Where source pixel (x, y) of a W x H image goes, straight from the table of codes.
QPoint destination_of(int code, int x, int y, int w, int h)
{
    // Example for code 6 on a 3 x 2 image: source (0, 0) goes to (0, 2), so pixel 1 lands at the
    // bottom left of the 2 x 3 result. That matches the expected row "1 4". Every code outside 2
    // to 8 maps a pixel to itself, which agrees with those codes changing nothing.
    switch (code) {
    case 2:
        return QPoint(w - 1 - x, y);
    case 3:
        return QPoint(w - 1 - x, h - 1 - y);
    case 4:
        return QPoint(x, h - 1 - y);
    case 5:
        return QPoint(y, x);
    case 6:
        return QPoint(y, w - 1 - x);
    case 7:
        return QPoint(h - 1 - y, w - 1 - x);
    case 8:
        return QPoint(h - 1 - y, x);
    default:
        return QPoint(x, y);
    }
}

template <class Impl>
bool matches_reference(const ost::image_unified<Impl>& source, const ost::image_unified<Impl>& result, int code)
{
    const int w = source.size().width();
    const int h = source.size().height();
    // Codes 5 to 8 swap width and height. The size is checked before any pixel is read, so every
    // destination point lies inside the result.
    const QSize expected_size = code >= 5 ? QSize(h, w) : QSize(w, h);
    if (result.size() != expected_size) {
        qWarning() << "size" << result.size() << "expected" << expected_size;
        return false;
    }
    // Stops at the first differing pixel and logs the code, the source point and the destination,
    // so a failure names the exact place.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QPoint to = destination_of(code, x, y, w, h);
            if (pixel_bytes(result, to.x(), to.y()) != pixel_bytes(source, x, y)) {
                qWarning() << "code" << code << "source" << x << y << "differs at" << to;
                return false;
            }
        }
    return true;
}

template <class Impl>
void check_numbered_layout(int code, const QString& expected)
{
    // A 3 x 2 image is not square, so the codes that turn the image also show whether width and
    // height were swapped.
    ost::image_unified<Impl> image = numbered<Impl>(3, 2);
    image.correct_orientation(code);
    QCOMPARE(layout(image), expected);
}

template <class Impl>
void check_unchanged(int code)
{
    ost::image_unified<Impl> image = numbered<Impl>(3, 2);
    // An orientation tag and the TIFF flag are set before correcting, so the check covers metadata
    // as well as pixels.
    image.exif_tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 90 CW");
    image.is_tiff = true;
    const auto before = all_pixels(image);
    image.correct_orientation(code);
    QCOMPARE(image.size(), QSize(3, 2));
    QVERIFY(all_pixels(image) == before);
    QCOMPARE(image.exif_tags.size(), std::size_t(1));
    QCOMPARE(image.exif_tags[QStringLiteral("Orientation")], QStringLiteral("Rotate 90 CW"));
    QVERIFY(image.is_tiff && !image.is_jpeg && !image.is_raw);
}

template <class Impl>
void check_reference(int width, int height)
{
    // The seed is derived from the size; for 200 x 77 it is 200 * 131 + 77 = 26277. Each code
    // starts from a fresh copy of the source, so one wrong code cannot spoil the next.
    const auto source = random_image<Impl>(width, height, unsigned(width * 131 + height));
    for (int code = 2; code <= 8; ++code) {
        ost::image_unified<Impl> image = source;
        image.correct_orientation(code);
        QVERIFY2(matches_reference(source, image, code), qPrintable(QStringLiteral("code %1").arg(code)));
    }
}

template <class Impl>
void check_identity(const QVector<int>& codes)
{
    // 67 x 41 is odd in both directions and not square, so an uneven sequence of codes shows up as
    // a size mismatch.
    const auto source = random_image<Impl>(67, 41, 7);
    ost::image_unified<Impl> image = source;
    for (int code : codes)
        image.correct_orientation(code);
    QCOMPARE(image.size(), source.size());
    QVERIFY(all_pixels(image) == all_pixels(source));
}

template <class Impl>
void check_metadata_survives(int code)
{
    ost::image_unified<Impl> image = numbered<Impl>(4, 3);
    image.exif_tags[QStringLiteral("Model")] = QStringLiteral("X100");
    image.exif_tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 270 CW");
    image.is_raw = true;
    image.is_jpeg = true;
    image.correct_orientation(code);
    // Exactly two tags remain, so correcting neither added nor removed any tag, including the
    // Orientation entry.
    QCOMPARE(image.exif_tags.size(), std::size_t(2));
    QCOMPARE(image.exif_tags[QStringLiteral("Model")], QStringLiteral("X100"));
    QVERIFY(image.is_raw && image.is_jpeg && !image.is_tiff);
}
}

class tst_image_orientation : public QObject
{
    Q_OBJECT

private slots:
    // Every row is the expected layout of the numbered 3 x 2 image "1 2 3 / 4 5 6" after the given
    // code.
    void numbered_layouts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2 mirror left to right") << 2 << "3 2 1 / 6 5 4";
        QTest::newRow("3 rotate 180") << 3 << "6 5 4 / 3 2 1";
        QTest::newRow("4 mirror top to bottom") << 4 << "4 5 6 / 1 2 3";
        QTest::newRow("5 transpose") << 5 << "1 4 / 2 5 / 3 6";
        QTest::newRow("6 rotate 90 counter-clockwise") << 6 << "3 6 / 2 5 / 1 4";
        QTest::newRow("7 transverse") << 7 << "6 3 / 5 2 / 4 1";
        QTest::newRow("8 rotate 90 clockwise") << 8 << "4 1 / 5 2 / 6 3";
    }
    // The same expected layout applies to 1-, 3- and 4-byte simple storage and to the crossbreed.
    void numbered_layouts()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        check_numbered_layout<simple1>(code, expected);
        check_numbered_layout<simple3>(code, expected);
        check_numbered_layout<simple4>(code, expected);
        check_numbered_layout<crossbreed>(code, expected);
    }

    void codes_outside_2_to_8_change_nothing_data()
    {
        QTest::addColumn<int>("code");
        // 1 is the normal orientation, and the other values lie outside the table of codes.
        for (int code : {0, 1, 9, -1, 100})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void codes_outside_2_to_8_change_nothing()
    {
        QFETCH(int, code);
        check_unchanged<simple1>(code);
        check_unchanged<simple3>(code);
        check_unchanged<simple4>(code);
        check_unchanged<crossbreed>(code);
    }

    // Sizes across tile and band edges, thin strips and a single pixel.
    void larger_images_match_the_table_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("200 x 77") << 200 << 77;
        QTest::newRow("77 x 200") << 77 << 200;
        QTest::newRow("1 x 53 column") << 1 << 53;
        QTest::newRow("53 x 1 row") << 53 << 1;
        QTest::newRow("1 x 1") << 1 << 1;
        QTest::newRow("129 x 5") << 129 << 5;
    }
    void larger_images_match_the_table()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        check_reference<simple1>(width, height);
        check_reference<simple3>(width, height);
        check_reference<simple4>(width, height);
        check_reference<crossbreed>(width, height);
    }

    // More bands than rows, and an odd band count, through the core-count option.
    void odd_band_counts_match_the_table()
    {
        // With 11 rows, 13 cores gives more bands than rows and 3 gives an odd band count.
        for (int cores : {1, 3, 13}) {
            ost::option_registry::set_value("custom_core_count", cores);
            check_reference<simple3>(37, 11);
            check_reference<crossbreed>(37, 11);
        }
        // Removing the option afterwards puts back the default core count for the tests that
        // follow.
        ost::option_registry::remove_value("custom_core_count");
    }

    void codes_compose_to_the_identity_data()
    {
        QTest::addColumn<QVector<int>>("codes");
        // 3, 2, 4, 5 and 7 each undo themselves. 6 and 8 are opposite quarter turns, and four 6s
        // make a full turn. 2 followed by 4 amounts to a 180-degree turn, which 3 then undoes.
        QTest::newRow("3 then 3") << QVector<int>{3, 3};
        QTest::newRow("2 then 2") << QVector<int>{2, 2};
        QTest::newRow("4 then 4") << QVector<int>{4, 4};
        QTest::newRow("6 then 8") << QVector<int>{6, 8};
        QTest::newRow("8 then 6") << QVector<int>{8, 6};
        QTest::newRow("5 then 5") << QVector<int>{5, 5};
        QTest::newRow("7 then 7") << QVector<int>{7, 7};
        QTest::newRow("6 four times") << QVector<int>{6, 6, 6, 6};
        QTest::newRow("2 then 4 then 3") << QVector<int>{2, 4, 3};
    }
    void codes_compose_to_the_identity()
    {
        QFETCH(QVector<int>, codes);
        check_identity<simple1>(codes);
        check_identity<simple3>(codes);
        check_identity<simple4>(codes);
        check_identity<crossbreed>(codes);
    }

    void metadata_and_flags_survive()
    {
        for (int code = 2; code <= 8; ++code) {
            check_metadata_survives<simple1>(code);
            check_metadata_survives<simple3>(code);
            check_metadata_survives<simple4>(code);
            check_metadata_survives<crossbreed>(code);
        }
    }

    void empty_images_stay_empty()
    {
        // A default-constructed crossbreed is null, and turning it must neither allocate nor
        // throw.
        ost::image_unified<crossbreed> null_image;
        null_image.correct_orientation(6);
        QVERIFY(null_image.isNull());
        ost::image_unified<simple4> empty(0, 0, true);
        empty.correct_orientation(3);
        QCOMPARE(empty.count, std::size_t(0));
        QVERIFY(!empty.data);
    }

    // The destination cannot be allocated: reported once, no band runs, the
    // image keeps its pixels, size and metadata.
    void failed_destination_leaves_the_crossbreed_unchanged()
    {
        // Records the out-of-memory reports made during the test. The expected 2 x 3 report is the
        // size of the code-6 destination, not of the 3 x 2 source.
        recorded_reports reports;
        ost::image_unified<crossbreed> image = numbered<crossbreed>(3, 2);
        image.exif_tags[QStringLiteral("Model")] = QStringLiteral("X100");
        const auto before = all_pixels(image);
        {
            // Allocations fail only while this scope lasts.
            failing_qimage_allocations failing;
            image.correct_orientation(6);
        }
        QCOMPARE(reports.taken(), QVector<QSize>{QSize(2, 3)});
        QCOMPARE(image.size(), QSize(3, 2));
        QVERIFY(all_pixels(image) == before);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(image.exif_tags[QStringLiteral("Model")], QStringLiteral("X100"));
        // Once allocation works again, the same call succeeds, so the failed attempt left the
        // image usable.
        image.correct_orientation(6);
        QCOMPARE(layout(image), QStringLiteral("3 6 / 2 5 / 1 4"));
    }

    // Kernels assume 32-bit rows; a crossbreed of another depth is refused
    // before any band runs.
    void crossbreed_of_another_depth_is_refused()
    {
        ost::image_unified<crossbreed> image;
        QImage rgb16(3, 2, QImage::Format_RGB16);
        rgb16.fill(Qt::red);
        // Assigning through the QImage base keeps RGB16, because this route skips the crossbreed
        // assignment that converts to ARGB32.
        static_cast<QImage&>(image) = rgb16;
        QVERIFY_EXCEPTION_THROWN(image.correct_orientation(6), ost::exception);
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(image.format(), QImage::Format_RGB16);
        image.correct_orientation(1); // ignored codes are no misuse
    }

    // A crossbreed sharing its pixels with a QImage turns without touching it.
    void shared_source_pixels_stay_untouched()
    {
        // Slicing to a QImage keeps the numbered pixels. The assignment then shares that buffer,
        // as the bits comparison confirms. The snapshot is a deep copy, so the comparison at the
        // end shows whether the shared buffer was written.
        QImage original = numbered<crossbreed>(3, 2);
        ost::image_unified<crossbreed> image;
        image = original;
        QCOMPARE(image.constBits(), original.constBits());
        const QImage snapshot = original.copy();
        image.correct_orientation(3);
        QCOMPARE(original, snapshot);
        QCOMPARE(layout(image), QStringLiteral("6 5 4 / 3 2 1"));
    }

    // Two thumbnail workers turning their own images through one runner instance.
    void two_threads_turn_their_own_crossbreeds()
    {
        // Different sizes and seeds per thread. Each worker writes only its own flag, and the
        // flags are read only after both joins.
        const auto first_source = random_image<crossbreed>(301, 197, 11);
        const auto second_source = random_image<crossbreed>(173, 259, 12);
        bool first_ok = true;
        bool second_ok = true;
        auto worker = [](const ost::image_unified<crossbreed>& source, bool& ok) {
            for (int round = 0; round < 12 && ok; ++round) {
                // Twelve rounds run codes 2 to 8 and then 2 to 6.
                const int code = 2 + round % 7;
                ost::image_unified<crossbreed> image = source;
                image.correct_orientation(code);
                ok = matches_reference(source, image, code);
            }
        };
        std::thread first(worker, std::cref(first_source), std::ref(first_ok));
        std::thread second(worker, std::cref(second_source), std::ref(second_ok));
        first.join();
        second.join();
        QVERIFY(first_ok);
        QVERIFY(second_ok);
    }

    void orientation_text_gives_code_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        // Matching is case-sensitive and finds the text inside a longer value. "Mirror horizontal
        // and rotate 90 CW" gives 7, not 2, and it does not give 8 because its "rotate" is
        // lowercase. Text that matches nothing, including a bare EXIF number, gives 0.
        QTest::newRow("normal") << "Horizontal (normal)" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("unknown") << "Unknown (0)" << 0;
        QTest::newRow("mirror horizontal") << "Mirror horizontal" << 2;
        QTest::newRow("rotate 180") << "Rotate 180" << 3;
        QTest::newRow("mirror vertical") << "Mirror vertical" << 4;
        QTest::newRow("mirror and 270") << "Mirror horizontal and rotate 270 CW" << 5;
        QTest::newRow("rotate 270") << "Rotate 270 CW" << 6;
        QTest::newRow("mirror and 90, not 2") << "Mirror horizontal and rotate 90 CW" << 7;
        QTest::newRow("rotate 90") << "Rotate 90 CW" << 8;
        QTest::newRow("case matters") << "rotate 90 cw" << 0;
        QTest::newRow("found inside a longer value") << "x Rotate 180 y" << 3;
        QTest::newRow("EXIF number is no text") << "6" << 0;
    }
    void orientation_text_gives_code()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(ost::orientation_code(text), code);
    }
};

// No widget is used here, so a GUI-less test application is enough.
QTEST_GUILESS_MAIN(tst_image_orientation)
#include "tst_image_orientation.moc"
