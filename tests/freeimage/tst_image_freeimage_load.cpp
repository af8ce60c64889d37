// Loading with metadata through the real exiftool in every storage, the
// camera-raw development, and the tone operations it uses.

// Local
#include "freeimage_test_helpers.h"
#include "photo_fixture.h"
#include "ost/exiftool/exiftool.h"
#include "ost/freeimage/image_unified_freeimage.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstring>
#include <iostream>
#include <sstream>

namespace
{
using simple_1 = ost::image_unified<ost::image_simple<1, unsigned char>>;
using simple_3 = ost::image_unified<ost::image_simple<3, unsigned char>>;
using simple_4 = ost::image_unified<ost::image_simple<4, unsigned char>>;
using freeimage = ost::image_unified<ost::image_freeimage>;
using crossbreed = ost::image_unified<ost::image_crossbreed>;

// 60 x 40, red left half, blue right half, a green top-left corner block.
QImage marked_picture()
{
    // The red half is painted before the green block so the block over x and y 0 to 9 stays green;
    // verify_upright samples (4, 4), (20, 30) and (50, 20), one point inside each colour area.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(0, 0, 30, 40, QColor(255, 0, 0));
    painter.fillRect(0, 0, 10, 10, QColor(0, 255, 0));
    return image;
}

// Colour of pixel (x, y) as red, green, blue from any storage.
template <class Image>
QColor colour_at(const Image& image, int x, int y)
{
    // A 3-byte pixel is read as red, green, blue; any other depth is read as blue, green, red from
    // its first three bytes.
    const ost::image_plane plane = image.plane();
    const unsigned char* p = plane.row(y) + x * image.bytes_per_pixel();
    if (image.bytes_per_pixel() == 3)
        return QColor(p[0], p[1], p[2]);
    return QColor(p[2], p[1], p[0]);
}

bool close_to(const QColor& a, const QColor& b)
{
    // Each channel may differ by up to 39, which absorbs JPEG loss: a red stored as 230 still
    // matches 255 (difference 25).
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// After "Rotate 90 CW" the picture is upright again: 60 x 40, the green block
// at the top left, red on the left, blue on the right.
template <class Image>
void verify_upright(const Image& image)
{
    // The size is checked first because a load that was not turned comes back as 40 x 60.
    QCOMPARE(image.size(), QSize(60, 40));
    QVERIFY(close_to(colour_at(image, 4, 4), QColor(0, 255, 0)));
    QVERIFY(close_to(colour_at(image, 20, 30), QColor(255, 0, 0)));
    QVERIFY(close_to(colour_at(image, 50, 20), QColor(0, 0, 255)));
}
} // namespace

class tst_image_freeimage_load : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Every fixture lives in the temporary directory, which is removed together with the test
    // object.
    QString file(const QString& name) const { return dir.filePath(name); }

    // The upright picture stored turned by 90 counter-clockwise, tagged "Rotate 90 CW".
    bool make_turned(const QString& name, const char* format)
    {
        // Turning the 60 x 40 picture by -90 degrees stores it as 40 x 60; tagging the numeric
        // value 6 makes exiftool report it as "Rotate 90 CW", so a correct load turns it back to
        // the marked picture.
        QImage stored = marked_picture().transformed(QTransform().rotate(-90));
        if (!stored.save(file(name), format))
            return false;
        return photo_fixture::tag(file(name), {{"Orientation#", "6"}});
    }

private slots:
    void initTestCase()
    {
        // All shared files are written once here; later tests read them or copy them under other
        // suffixes.
        QVERIFY(dir.isValid());
        QVERIFY(make_turned("turned.jpg", "JPEG"));
        QVERIFY(make_turned("turned.tif", "TIFF"));
        QVERIFY(make_turned("turned.png", "PNG"));
        QVERIFY(marked_picture().save(file("plain.jpg"), "JPEG"));
        QVERIFY(marked_picture().save(file("plain.png"), "PNG"));
    }

    // Loads read metadata through exiftool, so it is shut down only after the last test has run.
    void cleanupTestCase() { ost::exiftool::shutdown(); }

    void rotate_90_cw_comes_back_upright_in_every_storage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << "turned.jpg";
        QTest::newRow("tiff") << "turned.tif";
        QTest::newRow("png") << "turned.png";
    }
    void rotate_90_cw_comes_back_upright_in_every_storage()
    {
        QFETCH(QString, name);
        const QString path = file(name);

        freeimage fi;
        // The second argument is the without-metadata switch and the third applies the
        // orientation; this load reads tags and turns the pixels.
        QVERIFY(fi.load(path, false, true));
        QCOMPARE(fi.exif_tags["Orientation"], QString("Rotate 90 CW"));
        verify_upright(fi);

        crossbreed cb;
        QVERIFY(cb.load(path, false, true));
        verify_upright(cb);

        simple_4 four;
        QVERIFY(four.load(path, false, true));
        verify_upright(four);

        simple_3 three;
        QVERIFY(three.load(path, false, true));
        verify_upright(three);
        // Only this storage is also checked for ImageWidth, showing that tags are read into the
        // 3-byte storage too.
        QVERIFY(three.exif_tags.count("ImageWidth"));
    }

    void without_orientation_flag_keeps_the_stored_pixels()
    {
        freeimage fi;
        // With the third argument false the tag is still read, but the pixels stay as stored.
        QVERIFY(fi.load(file("turned.jpg"), false, false));
        QCOMPARE(fi.size(), QSize(40, 60)); // as stored
        QCOMPARE(fi.exif_tags["Orientation"], QString("Rotate 90 CW"));
    }

    void deep_tiff_is_turned_in_the_freeimage_storage()
    {
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) // picture rows top-down: scan line 1 is the top
                reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, 1 - y))[x] =
                    FIRGB16{WORD(1000 * (1 + y * 3 + x)), 0, 0};
        QVERIFY(FreeImage_Save(FIF_TIFF, bitmap, QFile::encodeName(file("deep.tif")).constData(), 0));
        FreeImage_Unload(bitmap);
        QVERIFY(photo_fixture::tag(file("deep.tif"), {{"Orientation#", "6"}}));

        freeimage image;
        QVERIFY(image.load(file("deep.tif"), false, true));
        // Three 16-bit channels were saved, yet the load is expected to give 8 bytes per pixel,
        // and 2 x 3 once turned.
        QCOMPARE(image.bytes_per_pixel(), 8);
        QCOMPARE(image.size(), QSize(2, 3));
        // 1 2 3 / 4 5 6 turned clockwise: 4 1 / 5 2 / 6 3.
        const int expected[3][2] = {{4, 1}, {5, 2}, {6, 3}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(int(ost::load_u16(image.scan_line(y) + 8 * x)), 1000 * expected[y][x]);
    }

    // FreeImage keeps a bitmap of fewer than 8 bits per pixel as read, a depth
    // the image cannot work on: such a load holds no pixels, and is never turned.
    void one_bit_bitmap_loads_no_pixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("without_metadata");
        QTest::newRow("png") << "mono.png" << QByteArray("PNG") << true;
        QTest::newRow("turned tiff") << "mono_turned.tif" << QByteArray("TIFF") << false;
    }
    void one_bit_bitmap_loads_no_pixels()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(bool, without_metadata);
        // Format_Mono stores 1 bit per pixel. The PNG row loads without metadata and the TIFF row
        // with it, so the failure and the empty depth come in both cases.
        QImage mono(16, 8, QImage::Format_Mono);
        mono.fill(1);
        QVERIFY(mono.save(file(name), format.constData()));
        QVERIFY(photo_fixture::tag(file(name), {{"Orientation#", "6"}}));

        freeimage image;
        // The load reports failure and the storage ends with no bytes per pixel.
        QVERIFY(!image.load(file(name), without_metadata, true));
        QCOMPARE(image.bytes_per_pixel(), 0);
    }

    void flags_follow_the_suffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<bool>("raw");
        QTest::newRow("JPG in capitals") << "A.JPG" << true << false << false;
        QTest::newRow("jpeg") << "b.jpeg" << true << false << false;
        QTest::newRow("tiff") << "c.tiff" << false << true << false;
        QTest::newRow("png") << "d.png" << false << false << false;
        QTest::newRow("CR2") << "e.CR2" << false << false << true;
        QTest::newRow("dng") << "f.dng" << false << false << true;
    }
    void flags_follow_the_suffix()
    {
        QFETCH(QString, name);
        QFETCH(bool, jpeg);
        QFETCH(bool, tiff);
        QFETCH(bool, raw);
        // QFile::copy does not overwrite an existing target, so any copy left by an earlier row is
        // removed first.
        QFile::remove(file(name));
        QVERIFY(QFile::copy(file("plain.jpg"), file(name)));
        crossbreed image;
        // Each flag starts at the opposite of the expected value, so a pass proves the load set it
        // rather than keeping a default.
        image.is_jpeg = !jpeg;
        image.is_tiff = !tiff;
        image.is_raw = !raw;
        // The content is always the plain JPEG, so the flags can come only from the suffix:
        // "e.CR2" gives is_raw although the bytes are JPEG.
        image.load(file(name), false, true);
        QCOMPARE(image.is_jpeg, jpeg);
        QCOMPARE(image.is_tiff, tiff);
        QCOMPARE(image.is_raw, raw);
        QVERIFY(image.exif_tags.count("FileName"));
        // No orientation tag: an empty entry, nothing turned.
        QVERIFY(image.exif_tags.count("Orientation"));
        QVERIFY(image.exif_tags.at("Orientation").isEmpty());
        QCOMPARE(image.size(), QSize(60, 40));
    }

    void camera_raw_is_developed()
    {
        QFile::remove(file("shot.nef"));
        // The turned JPEG copied under a .nef suffix counts as camera raw by its suffix alone, so
        // the development path runs on content that loads normally.
        QVERIFY(QFile::copy(file("turned.jpg"), file("shot.nef")));
        freeimage plain;
        QVERIFY(plain.load(file("turned.jpg"), false, true));
        freeimage developed;
        // The operations called during development write lines marked "<- gamma" and "<-
        // adjust_black_white" to standard output, which output collects for the checks below.
        cout_capture output;
        QVERIFY(developed.load(file("shot.nef"), false, true));
        QVERIFY(developed.is_raw);
        QCOMPARE(developed.size(), QSize(60, 40)); // turned as well
        QVERIFY(output.str().contains("<- gamma"));
        QVERIFY(output.str().contains("<- adjust_black_white"));
        // 160 bytes are the first 40 pixels of row 30 at 4 bytes each; developed pixels must
        // differ from a plain load of the same content.
        QVERIFY(std::memcmp(developed.scan_line(30), plain.scan_line(30), 160) != 0);
    }

    void stale_raw_flag_never_develops()
    {
        freeimage image;
        image.is_raw = true;
        cout_capture output;
        // With metadata skipped, the flags are not refreshed from the suffix, so the stale is_raw
        // stays true and still nothing is developed.
        QVERIFY(image.load(file("plain.png"), true, true));
        QVERIFY(image.is_raw); // the flags keep their values on this path
        QVERIFY(!output.str().contains("gamma"));
        // (20, 20) lies in the red half of plain.png, which gives opaque red.
        QCOMPARE(image.get(20, 20).argb, 0xffff0000u);
    }

    void resource_path_never_reads_metadata()
    {
        simple_4 image;
        image.is_jpeg = true;
        image.exif_tags["Marker"] = "kept";
        // A Qt resource path fails to load and leaves the flags and the one preset tag untouched.
        QVERIFY(!image.load(":/no/such/image.png", false, true));
        QVERIFY(image.is_jpeg);
        QCOMPARE(image.exif_tags.size(), std::size_t(1));
    }

    void unreadable_file_keeps_flags_and_metadata_read()
    {
        QFile out(file("broken.jpg"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
        out.close();
        freeimage image;
        // The suffix flags are already set when decoding fails, so is_jpeg is true on an invalid
        // image.
        QVERIFY(!image.load(file("broken.jpg"), false, true));
        QVERIFY(image.is_jpeg);
        QVERIFY(!image.is_valid());
    }

    void gamma_tables_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("64") << 64 << 136;
        QTest::newRow("128") << 128 << 186;
        QTest::newRow("255") << 255 << 255;
    }
    void gamma_tables()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        simple_4 four(2, 1, true);
        ost::store_u32(four.data, 0x80000000u | uint32_t(value) << 16 | uint32_t(value) << 8 | uint32_t(value));
        // An exponent of about 1 / 2.2: 64 gives 255 * (64 / 255)^0.4545, about 136, and 128 gives
        // about 186, while the 0x80 alpha byte is kept.
        four.gamma(0.45454544f);
        QCOMPARE(ost::load_u32(four.data), 0x80000000u | uint32_t(expected) * 0x010101u);

        freeimage deep;
        deep.bitmap = FreeImage_AllocateT(FIT_RGBA16, 1, 1);
        // Multiplying by 257 widens 8 bits to 16 (64 becomes 16448); the alpha word 1234 is a
        // marker that gamma must leave alone.
        const uint16_t words[4] = {uint16_t(value * 257), uint16_t(value * 257), uint16_t(value * 257), 1234};
        std::memcpy(deep.scan_line(0), words, 8);
        // An exponent of 1 must leave all 8 bytes identical before the real curve is checked.
        deep.gamma(1.0f);
        QCOMPARE(std::memcmp(deep.scan_line(0), words, 8), 0);
        deep.gamma(0.45454544f);
        QVERIFY(qAbs(int(ost::load_u16(deep.scan_line(0))) - expected * 257) < 300);
        QCOMPARE(int(ost::load_u16(deep.scan_line(0) + 6)), 1234);
    }

    void unsupported_depths_only_report()
    {
        simple_3 three(2, 2, true);
        three.data[0] = 77;
        cout_capture output;
        // A 3-byte storage is not supported by either operation: each prints its message and
        // changes no pixel data.
        three.gamma(0.5f);
        three.adjust_black_white(1.0f);
        QVERIFY(output.str().contains(
            "gamma does not support images with 3 bytes per pixel. Only 1, 4 or 8 bytes per pixel are supported.\n"));
        QVERIFY(output.str().contains(
            "adjust_black_white does not support images with 3 bytes per pixel. Only 4 or 8 bytes per pixel are supported.\n"));
        QCOMPARE(int(three.data[0]), 77);
    }

    void black_and_white_points()
    {
        // Every pixel is the same grey 100 with opaque alpha; after a 0.1 share the first pixel is
        // expected to read 127 in each channel.
        simple_4 flat(10, 10, true);
        for (std::size_t i = 0; i < flat.count; ++i)
            ost::store_u32(flat.data + 4 * i, 0xff646464u);
        flat.adjust_black_white(0.1f);
        QCOMPARE(ost::load_u32(flat.data), 0xff7f7f7fu);

        crossbreed spread(2, 1, true);
        // The test expects the darkest pixel to reach 0 and the brightest 254 when the share is 0.
        spread.setPixel(0, 0, qRgb(10, 10, 10)); // sum 30
        spread.setPixel(1, 0, qRgb(200, 200, 200)); // sum 600
        spread.adjust_black_white(0.0f);
        QCOMPARE(spread.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(spread.pixel(1, 0), qRgb(254, 254, 254));

        freeimage deep;
        deep.bitmap = FreeImage_AllocateT(FIT_RGBA16, 2, 1);
        // Two pixels with alpha words 7 and 9; the dark red word must fall to 0, the bright one
        // rise above 65500, and the second alpha stay 9.
        const uint16_t words[8] = {1000, 1000, 1000, 7, 50000, 50000, 50000, 9};
        std::memcpy(deep.scan_line(0), words, 16);
        deep.adjust_black_white(0.0f);
        QCOMPARE(int(ost::load_u16(deep.scan_line(0))), 0);
        QVERIFY(ost::load_u16(deep.scan_line(0) + 8) > 65500);
        QCOMPARE(int(ost::load_u16(deep.scan_line(0) + 14)), 9);
    }

    // A share so large that the white point ends at or below the black point
    // leaves every pixel as it was, alpha included, in 8 and 16 bits.
    void reversed_points_leave_pixels_unchanged_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<int>("dark_red");
        QTest::addColumn<int>("bright_red");
        QTest::newRow("equal points") << 50.0f << 10 << 12; // sums 30, 32: both points 31 / 3
        QTest::newRow("crossed points") << 50.0f << 10 << 200; // black 219 / 3, white 31 / 3
        QTest::newRow("whole share") << 100.0f << 10 << 200; // both walks end at their defaults
        QTest::newRow("beyond whole share") << 250.0f << 10 << 200;
    }
    void reversed_points_leave_pixels_unchanged()
    {
        QFETCH(float, percent);
        QFETCH(int, dark_red);
        QFETCH(int, bright_red);

        simple_4 four(2, 1, true);
        // Pixels are stored as alpha, red, green, blue from the high byte down; the alphas differ
        // (0x80 and 0x40), so any change to alpha would show.
        const uint32_t dark = 0x800a0a00u | uint32_t(dark_red) << 16 | 10u;
        const uint32_t bright = 0x400a0a00u | uint32_t(bright_red) << 16 | 10u;
        ost::store_u32(four.data, dark);
        ost::store_u32(four.data + 4, bright);
        four.adjust_black_white(percent);
        QCOMPARE(ost::load_u32(four.data), dark);
        QCOMPARE(ost::load_u32(four.data + 4), bright);

        freeimage deep;
        deep.bitmap = FreeImage_AllocateT(FIT_RGBA16, 2, 1);
        // In the 16-bit pixels the varying value sits in the third word and the alphas 7 and 9 in
        // the fourth.
        const uint16_t words[8] = {10, 10, uint16_t(dark_red), 7, 10, 10, uint16_t(bright_red), 9};
        std::memcpy(deep.scan_line(0), words, 16);
        deep.adjust_black_white(percent);
        QCOMPARE(std::memcmp(deep.scan_line(0), words, 16), 0);
    }

    void pack_two_planes()
    {
        simple_1 red(4, 3, true);
        simple_1 green(4, 3, true);
        for (int i = 0; i < 12; ++i) {
            red.data[i] = uchar(10 + i);
            green.data[i] = uchar(100 + i);
        }
        // The target starts at 7 x 7 with a tag and is_jpeg set; pack takes the size of the planes
        // and clears both.
        freeimage image(7, 7, true);
        image.exif_tags["x"] = "y";
        image.is_jpeg = true;
        image.pack(red, green);
        QCOMPARE(image.size(), QSize(4, 3));
        // Pixel (3, 2) is index 2 * 4 + 3 = 11, so red 21, green 111, blue 0, alpha opaque.
        QCOMPARE(image.get(3, 2).argb, 0xff000000u | uint32_t(21) << 16 | uint32_t(111) << 8);
        QVERIFY(image.exif_tags.empty());
        QVERIFY(!image.is_jpeg);

        simple_1 small_green(2, 2, true);
        std::memset(small_green.data, 200, 4);
        crossbreed other(1, 1, true);
        // With a green plane of another size, only red is expected at (0, 0): red 10, green 0,
        // blue 0.
        other.pack(red, small_green);
        QCOMPARE(other.pixel(0, 0), qRgb(10, 0, 0));
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_image_freeimage_load)
#include "tst_image_freeimage_load.moc"
