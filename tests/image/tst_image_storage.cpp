// The simple and crossbreed storages under the unified image: construction,
// fill values, alignment, copies, the crossbreed's QImage semantics, result
// images of a size, and the out-of-memory report and where it is shown.

// Local
#include "image_test_helpers.h"
#include "ost/image/image_allocation.h"
#include "ost/image/image_unified.h"

// Qt
#include <QtTest>
#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

// STL
#include <cstdint>
#include <thread>

using simple1 = ost::image_simple<1, unsigned char>;
using simple3 = ost::image_simple<3, unsigned char>;
using simple4 = ost::image_simple<4, unsigned char>;
using crossbreed = ost::image_crossbreed;
using bytes = std::vector<unsigned char>;

namespace
{
// The pixels must start on a 16-byte boundary no more than 16 bytes after the allocated block. The
// count is checked against width * height computed in size_t, so count is a number of pixels, not
// bytes.
template <int N>
void check_simple_block(const ost::image_unified<ost::image_simple<N, unsigned char>>& image)
{
    const auto block = reinterpret_cast<std::uintptr_t>(image.block);
    const auto data = reinterpret_cast<std::uintptr_t>(image.data);
    QCOMPARE(data % 16, std::uintptr_t(0));
    QVERIFY(data > block && data - block <= 16);
    QCOMPARE(image.count, std::size_t(image.width) * std::size_t(image.height));
}

// A newly made image has no EXIF tags and none of the JPEG, TIFF or RAW flags.
template <class Impl>
void check_fresh(const ost::image_unified<Impl>& image)
{
    QVERIFY(image.exif_tags.empty());
    QVERIFY(!image.is_jpeg && !image.is_tiff && !image.is_raw);
}
}

class tst_image_storage : public QObject
{
    Q_OBJECT

private slots:
    // The temporary directory holds the PNG files written by the file-loading tests and must exist
    // before they run.
    void initTestCase() { QVERIFY(directory.isValid()); }

    void filled_simple_images()
    {
        // Filled simple images are zero in every channel, except that the fourth byte of a
        // 4-channel pixel is 0xff.
        ost::image_unified<simple4> four(2, 2, true);
        ost::image_unified<simple3> three(3, 1, true);
        ost::image_unified<simple1> one(5, 3, true);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                QVERIFY(pixel_bytes(four, x, y) == (bytes{0, 0, 0, 0xff}));
        QVERIFY(pixel_bytes(three, 2, 0) == (bytes{0, 0, 0}));
        QVERIFY(pixel_bytes(one, 4, 2) == bytes{0});
        check_simple_block(four);
        check_simple_block(three);
        check_simple_block(one);
        check_fresh(four);
        QCOMPARE(four.bytes_per_pixel(), 4);
        QCOMPARE(three.bytes_per_pixel(), 3);
        QCOMPARE(four.rect(), QRect(0, 0, 2, 2));
    }

    // Whatever address malloc returns, the pixels start on the first 16-byte
    // boundary strictly after it.
    void pixels_start_on_the_next_16_byte_boundary()
    {
        // The 32 addresses cover every remainder modulo 16 twice. An address that is already
        // aligned, such as 0x1000, still moves to 0x1010, 16 bytes on; 0x100f moves to 0x1010, 1
        // byte on.
        for (std::uintptr_t address = 0x1000; address < 0x1020; ++address) {
            const auto start =
                reinterpret_cast<std::uintptr_t>(simple4::aligned_start(reinterpret_cast<void*>(address)));
            QCOMPARE(start % 16, std::uintptr_t(0));
            QVERIFY(start > address && start - address <= 16);
        }
    }

    void filled_crossbreed_is_opaque_black()
    {
        recorded_reports reports;
        // The crossbreed keeps its pixels in its QImage part as opaque black ARGB32. A successful
        // allocation makes no report.
        ost::image_unified<crossbreed> image(4, 3, true);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(image.pixel(3, 2), 0xff000000u);
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(image.rect(), QRect(0, 0, 4, 3));
        check_fresh(image);
        // The simple part stays empty.
        const simple4& simple_part = image;
        QCOMPARE(simple_part.count, std::size_t(0));
        QVERIFY(!simple_part.block && !simple_part.data);
        QVERIFY(reports.taken().isEmpty());
    }

    void empty_sizes_have_no_pixels_and_no_report()
    {
        recorded_reports reports;
        // A zero width or height gives no pixels and no report, even when the other side is
        // non-zero.
        ost::image_unified<crossbreed> none(0, 0, true);
        ost::image_unified<crossbreed> flat(0, 5, true);
        ost::image_unified<simple4> simple_none(0, 5, true);
        QVERIFY(none.isNull());
        QVERIFY(flat.isNull());
        QVERIFY(!simple_none.data && !simple_none.block);
        QCOMPARE(simple_none.count, std::size_t(0));
        // The band rectangle of a null crossbreed is empty.
        QCOMPARE(none.rect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        QVERIFY(none.rect().isEmpty());
        QVERIFY(reports.taken().isEmpty());
    }

    void crossbreed_that_cannot_be_allocated_is_reported()
    {
        // A failed allocation leaves the crossbreed null and reports the requested 640 x 480
        // exactly once.
        recorded_reports reports;
        failing_qimage_allocations failing;
        ost::image_unified<crossbreed> image(640, 480, true);
        QVERIFY(image.isNull());
        QCOMPARE(reports.taken(), QVector<QSize>{QSize(640, 480)});
    }

    // The box says what the crossbreed is: a (w, h) construction reports
    // whenever both sizes are non-zero, an assignment that could not take the
    // source reports the crossbreed's own size afterwards.
    void crossbreed_reports_by_its_own_sizes()
    {
        recorded_reports reports;
        // A negative width is reported as given, since both sizes are non-zero.
        const ost::image_unified<crossbreed> negative(-5, 3, true);
        QVERIFY(negative.isNull());
        ost::image_unified<crossbreed> image(3, 2, true);
        // Its ARGB32 form would need rows beyond int: Qt returns a null image.
        const QImage too_wide(600000000, 1, QImage::Format_Mono);
        QVERIFY(!too_wide.isNull());
        image = too_wide;
        QVERIFY(image.isNull());
        // The second report is 0 x 0 because, after the failed assignment, the crossbreed itself
        // is null.
        QCOMPARE(reports.taken(), (QVector<QSize>{QSize(-5, 3), QSize(0, 0)}));
    }

    void copies_are_deep()
    {
        ost::image_unified<simple3> simple(3, 2, true);
        simple.exif_tags[QStringLiteral("Model")] = QStringLiteral("X100");
        simple.is_raw = true;
        set_pixel_bytes(simple, 1, 1, {7, 8, 9});
        // The 1 x 1 target is resized by the assignment. It takes a new aligned block, the pixels,
        // the tags and the flags.
        ost::image_unified<simple3> simple_copy(1, 1, true);
        simple_copy = simple;
        QVERIFY(simple_copy.data != simple.data);
        QVERIFY(all_pixels(simple_copy) == all_pixels(simple));
        QCOMPARE(simple_copy.exif_tags[QStringLiteral("Model")], QStringLiteral("X100"));
        QVERIFY(simple_copy.is_raw);
        check_simple_block(simple_copy);

        ost::image_unified<crossbreed> image(3, 2, true);
        image.is_jpeg = true;
        ost::image_unified<crossbreed> image_copy;
        // Copying one crossbreed to another does not share bits, unlike assigning a plain ARGB32
        // QImage.
        image_copy = image;
        QVERIFY(image_copy.constBits() != image.constBits());
        QCOMPARE(static_cast<const QImage&>(image_copy), static_cast<const QImage&>(image));
        QVERIFY(image_copy.is_jpeg);
        const ost::image_unified<crossbreed> constructed_copy(image);
        QVERIFY(constructed_copy.constBits() != image.constBits());
    }

    void self_assignment_keeps_pixels_and_block()
    {
        ost::image_unified<simple4> image(3, 2, true);
        set_pixel_bytes(image, 2, 1, {1, 2, 3, 4});
        void* block = image.block;
        auto& alias = image;
        // The block pointer stays the same, so self-assignment does not allocate again.
        image = alias;
        QCOMPARE(image.block, block);
        QVERIFY(pixel_bytes(image, 2, 1) == (bytes{1, 2, 3, 4}));
    }

    void swap_exchanges_pixels_metadata_and_flags()
    {
        ost::image_unified<crossbreed> a(3, 2, true);
        ost::image_unified<crossbreed> b(5, 4, true);
        a.exif_tags[QStringLiteral("Model")] = QStringLiteral("A");
        b.is_tiff = true;
        // Swapping exchanges the size, the EXIF tags and the format flags together.
        std::swap(a, b);
        QCOMPARE(a.size(), QSize(5, 4));
        QVERIFY(a.is_tiff && a.exif_tags.empty());
        QCOMPARE(b.size(), QSize(3, 2));
        QCOMPARE(b.exif_tags[QStringLiteral("Model")], QStringLiteral("A"));
    }

    void assigning_a_null_qimage_gives_a_null_crossbreed_without_report()
    {
        recorded_reports reports;
        ost::image_unified<crossbreed> image(3, 2, true);
        // A null source is not an allocation failure, so nothing is reported.
        image = QImage();
        QVERIFY(image.isNull());
        QVERIFY(reports.taken().isEmpty());
    }

    void assigning_an_argb32_qimage_shares_until_written()
    {
        QImage source(640, 480, QImage::Format_ARGB32);
        source.fill(0xff102030u);
        ost::image_unified<crossbreed> image;
        // An ARGB32 source is shared rather than copied. Writing to the source afterwards gives
        // the source its own pixels and leaves the crossbreed's pixel at 0xff102030.
        image = source;
        QCOMPARE(image.constBits(), source.constBits());
        source.setPixel(0, 0, 0xffffffffu);
        QCOMPARE(image.pixel(0, 0), 0xff102030u);
    }

    // Kernels assume 32-bit ARGB rows: other formats are converted.
    void qimages_of_other_formats_become_argb32_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("Indexed8") << int(QImage::Format_Indexed8);
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
        QTest::newRow("RGB32") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32_Premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBA64") << int(QImage::Format_RGBA64);
    }
    void qimages_of_other_formats_become_argb32()
    {
        QFETCH(int, format);
        QImage source(5, 3, QImage::Format(format));
        // An indexed image needs its color table before filling: index 0 is white and index 1 is
        // black.
        if (format == QImage::Format_Indexed8) {
            source.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            source.fill(0);
            source.setPixel(4, 2, 1);
        } else {
            source.fill(Qt::white);
            source.setPixel(4, 2, qRgb(0, 0, 0));
        }

        // All three routes must give unpadded ARGB32 rows of 5 * 4 = 20 bytes, with white at (0,
        // 0) and black at (4, 2).
        ost::image_unified<crossbreed> assigned;
        assigned = source;
        const auto converted = ost::to_crossbreed(source);
        const ost::image_unified<crossbreed> constructed{crossbreed(source)};
        for (const QImage* image : {static_cast<const QImage*>(&assigned), static_cast<const QImage*>(&converted),
                                    static_cast<const QImage*>(&constructed)}) {
            QCOMPARE(image->format(), QImage::Format_ARGB32);
            QCOMPARE(image->bytesPerLine(), 5 * 4);
            QCOMPARE(image->size(), QSize(5, 3));
            QCOMPARE(qGray(image->pixel(0, 0)), 255);
            QCOMPARE(qGray(image->pixel(4, 2)), 0);
        }
        // The converted copy never shares the source's bits and starts without metadata.
        QVERIFY(converted.constBits() != source.constBits());
        check_fresh(converted);
    }

    void to_crossbreed_from_simple_copies_the_words()
    {
        ost::image_unified<simple4> simple(3, 2, true);
        // These four bytes, in memory order, read back as the ARGB word 0x80102030. Pixels left as
        // filled read 0xff000000.
        set_pixel_bytes(simple, 2, 1, {0x30, 0x20, 0x10, 0x80});
        const auto image = ost::to_crossbreed(simple);
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(image.pixel(2, 1), 0x80102030u);
        QCOMPARE(image.pixel(0, 0), 0xff000000u);
        const auto empty = ost::to_crossbreed(ost::image_unified<simple4>());
        QVERIFY(empty.isNull());
    }

    void result_images_of_a_size()
    {
        // A size that is not positive becomes 10, so (0, -5) gives a white 10 x 10 image and (7,
        // 0) gives 7 x 10.
        const auto crossbreed_image = ost::make_image_of_size<crossbreed>(0, -5);
        QCOMPARE(crossbreed_image.size(), QSize(10, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(crossbreed_image.pixel(x, y), 0xffffffffu);
        const auto simple_image = ost::make_image_of_size<simple1>(7, 0);
        QCOMPARE(simple_image.size(), QSize(7, 10));
        check_simple_block(simple_image);
        check_fresh(simple_image);
    }

    void make_qimage_reports_a_null_result()
    {
        recorded_reports reports;
        // The test expects a report only for the 0 x 5 request. It expects none for 0 x 0 and none
        // for the successful 4 x 4.
        const auto flat = ost::make_qimage(QSize(0, 5), QImage::Format_ARGB32);
        QVERIFY(flat && flat->isNull());
        const auto none = ost::make_qimage(QSize(0, 0), QImage::Format_ARGB32);
        QVERIFY(none && none->isNull());
        const auto fine = ost::make_qimage(QSize(4, 4), QImage::Format_RGB888);
        QCOMPARE(fine->size(), QSize(4, 4));
        QCOMPARE(reports.taken(), QVector<QSize>{QSize(0, 5)});
    }

    void simple_storage_from_file_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bytes>("expected");
        // Red and blue pixels. Three channels store R, G, B. One channel stores (255 + 0 + 0) / 3
        // = 85 for both pixels. Four channels store the bytes of the ARGB word: 0, 0, 0xff, 0xff
        // for red and 0xff, 0, 0, 0xff for blue.
        QTest::newRow("three channels: red, green, blue") << 3 << bytes{0xff, 0, 0, 0, 0, 0xff};
        QTest::newRow("one channel: (R + G + B) / 3") << 1 << bytes{85, 85};
        QTest::newRow("four channels: the ARGB word") << 4 << bytes{0, 0, 0xff, 0xff, 0xff, 0, 0, 0xff};
    }
    void simple_storage_from_file()
    {
        QFETCH(int, channels);
        QFETCH(bytes, expected);
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(1, 0, qRgb(0, 0, 255));
        const QString path = directory.filePath(QStringLiteral("red_blue.png"));
        QVERIFY(picture.save(path));
        // The path is padded with leading spaces and a trailing newline, and the file is still
        // expected to load.
        const QString padded = QStringLiteral("  ") + path + QStringLiteral("\n");
        bytes actual;
        if (channels == 1) {
            // count is a number of pixels, so the byte range is count times the channel count.
            const simple1 storage(padded, false, {});
            actual.assign(storage.data, storage.data + storage.count);
        } else if (channels == 3) {
            const simple3 storage(padded, false, {});
            actual.assign(storage.data, storage.data + storage.count * 3);
        } else {
            const simple4 storage(padded, false, {});
            actual.assign(storage.data, storage.data + storage.count * 4);
        }
        QVERIFY(actual == expected);
    }

    void grey_conversion_truncates()
    {
        QImage picture(1, 1, QImage::Format_RGB32);
        // (1 + 1 + 2) / 3 = 4 / 3 gives 1, so the grey value is truncated, not rounded.
        picture.setPixel(0, 0, qRgb(1, 1, 2));
        const QString path = directory.filePath(QStringLiteral("grey.png"));
        QVERIFY(picture.save(path));
        const simple1 storage(path, false, {});
        QCOMPARE(int(storage.data[0]), 1);
    }

    void unreadable_file_gives_an_empty_storage()
    {
        // A missing file leaves the storage empty, with a zero count, null pointers and zero
        // width.
        const simple4 storage(directory.filePath(QStringLiteral("missing.png")), false, {});
        QCOMPARE(storage.count, std::size_t(0));
        QVERIFY(!storage.block && !storage.data);
        QCOMPARE(storage.width, 0);
    }

    // On the GUI thread of a QApplication the default report is the modal box.
    void default_report_on_the_gui_thread_shows_the_box()
    {
        QString title;
        QString text;
        // The timer fires inside the box's own event loop, so the report call returns only after
        // close_box has clicked Ok.
        QTimer::singleShot(0, [&] { close_box(title, text); });
        ost::report_image_out_of_memory(QSize(12, 34));
        QCOMPARE(title, QStringLiteral("Out Of Memory while creating an image."));
        QVERIFY2(text.endsWith(QStringLiteral("avoid this problem. 12 34")), qPrintable(text));
    }

    // From a worker thread no widget is made there: the box is handed to
    // the GUI thread by a queued call.
    void default_report_from_a_worker_goes_to_the_gui_thread()
    {
        // From the worker the report returns without showing anything, so no modal widget exists
        // right after the join.
        std::thread worker([] { ost::report_image_out_of_memory(QSize(7, 9)); });
        worker.join();
        QVERIFY(!QApplication::activeModalWidget());
        QString title;
        QString text;
        QTimer::singleShot(0, [&] { close_box(title, text); });
        // QTRY_VERIFY processes events, which runs the queued call that shows the box. close_box
        // then records the texts.
        QTRY_VERIFY(!text.isEmpty());
        QVERIFY2(text.endsWith(QStringLiteral(" 7 9")), qPrintable(text));
    }

private:
    // Closes the modal box once it is up and records its texts.
    static void close_box(QString& title, QString& text)
    {
        // Polls every 10 ms until a modal message box is up. It checks that the box lives on the
        // GUI thread and offers only Ok, then clicks Ok to close it. title and text are captured
        // by reference, so the caller must keep them alive until the box is closed.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [&] { close_box(title, text); });
            return;
        }
        QCOMPARE(box->thread(), QCoreApplication::instance()->thread());
        title = box->windowTitle();
        text = box->text();
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    }

    QTemporaryDir directory;
};

// A full QApplication is needed here because the out-of-memory report shows a message box.
QTEST_MAIN(tst_image_storage)
#include "tst_image_storage.moc"
