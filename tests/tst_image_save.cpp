// save with the real exiftool, encode_png, and unpack_rg.

// Local
#include "image_ops_test_helpers.h"
#include "ost/exiftool.h"
#include "ost/image_unified_freeimage.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Byte 0 grows with x, byte 1 with y and byte 2 with both, each wrapping past 255; byte 3 is
// always 255.
bgra_image gradient(int w, int h)
{
    bgra_image image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            set_pixel_bytes(image, x, y,
                            {static_cast<unsigned char>(x * 9), static_cast<unsigned char>(y * 13),
                             static_cast<unsigned char>(x + y), 255});
    return image;
}

// The tests compare this word with QImage::pixel, so the stored bytes must read as the same
// 0xAARRGGBB value.
std::uint32_t load_u32_of(const bgra_image& image, int x, int y)
{
    const std::vector<unsigned char> bytes = pixel_bytes(image, x, y);
    return ost::load_u32(bytes.data());
}

// An unreadable or missing file gives an empty array, so a comparison with expected bytes fails
// instead of throwing.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

// One temporary folder serves every test; cleanup() empties it after each, so listing() checks see
// only that test's files.
class tst_image_save : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    // Regular files only, sorted by name, so expected lists are written in that order.
    QStringList listing() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Runs once after the last test, as several tests call ost::exiftool::read_tags.
    void cleanupTestCase() { ost::exiftool::shutdown(); }
    void cleanup()
    {
        // Removes files only; subfolders would stay.
        for (const QString& name : listing())
            QFile::remove(file(name));
    }

    void save_writes_metadata_and_resets_orientation();
    void save_keeps_a_backup_the_user_had();
    void failed_save_leaves_the_target_alone();
    void save_without_metadata_sends_nothing();
    void grey_image_is_an_indexed_grey_png();
    void encode_png_gives_true_colours();
    void unpack_rg_splits_channels();
};

void tst_image_save::save_writes_metadata_and_resets_orientation()
{
    bgra_image image = gradient(12, 8);
    image.exif_tags[QStringLiteral("Make")] = QStringLiteral("TestMaker");
    image.exif_tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 90 CW");
    // The FileName, Directory and System:Directory tags, in either case, point elsewhere, and the
    // listing below checks the file stayed where it was saved.
    image.exif_tags[QStringLiteral("FileName")] = QStringLiteral("moved.png");
    image.exif_tags[QStringLiteral("filename")] = QStringLiteral("moved2.png");
    image.exif_tags[QStringLiteral("Directory")] = QStringLiteral("/tmp/elsewhere");
    image.exif_tags[QStringLiteral("System:Directory")] = QStringLiteral("/tmp/elsewhere");
    image.exif_tags[QStringLiteral("Artist")] = QStringLiteral("two\nlines");
    QVERIFY(image.save(file("x.png"), QString(), 90, 0, true, true, false));

    // Nothing renamed or moved, no temporary file or backup left behind.
    QCOMPARE(listing(), QStringList{"x.png"});
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("x.png"), false, false);
    // The saved orientation reads back as normal, whatever the image's tag said.
    QCOMPARE(tags.at(QStringLiteral("Orientation")), QStringLiteral("Horizontal (normal)"));
    // Tags of the exclusion catalogue (Make, Artist, ExifImageWidth, ...) are filtered out.
    QVERIFY(!tags.count(QStringLiteral("Artist")));
    QVERIFY(!tags.count(QStringLiteral("Make")));
    // The decoded pixel must equal the stored pixel word.
    QCOMPARE(QImage(file("x.png")).pixel(3, 2), QRgb(load_u32_of(image, 3, 2)));
}

void tst_image_save::save_keeps_a_backup_the_user_had()
{
    // A file with the name a tool backup would get must survive byte for byte beside the saved
    // image.
    QFile backup(file("x.png_original"));
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.write("the user's own file");
    backup.close();
    QVERIFY(gradient(5, 5).save(file("x.png"), QStringLiteral("PNG"), 90, 0, false, true, false));
    QCOMPARE(contents(file("x.png_original")), QByteArray("the user's own file"));
    QCOMPARE(listing(), (QStringList{"x.png", "x.png_original"}));
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("x.png"), false, false);
    QCOMPARE(tags.at(QStringLiteral("Orientation")), QStringLiteral("Horizontal (normal)"));
}

void tst_image_save::failed_save_leaves_the_target_alone()
{
    QFile target(file("keep.png"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("existing photo");
    target.close();
    // An unknown format makes the save fail, and the existing bytes and the folder listing must be
    // unchanged.
    QVERIFY(!gradient(4, 4).save(file("keep.png"), QStringLiteral("NO-SUCH-FORMAT"), 90, 0, false, false, true));
    QCOMPARE(contents(file("keep.png")), QByteArray("existing photo"));
    QCOMPARE(listing(), QStringList{"keep.png"});

    // Both an empty image and a target in a missing folder must fail without creating any file.
    QVERIFY(!bgra_image(0, 0, false).save(file("empty.png"), QString(), 90, 0, false, false, true));
    QVERIFY(!gradient(4, 4).save(file("missing-folder/x.png"), QString(), 90, 0, false, false, true));
    QCOMPARE(listing(), QStringList{"keep.png"});
}

void tst_image_save::save_without_metadata_sends_nothing()
{
    cross_image image{image_crossbreed(QImage(6, 3, QImage::Format_ARGB32))};
    image.fill(0xff102030u);
    QVERIFY(image.save(file("plain.png"), QString(), -1, 0, true, false, true));
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("plain.png"), false, false);
    // Unlike the saves above, this save leaves no Orientation tag.
    QVERIFY(!tags.count(QStringLiteral("Orientation")));
    QCOMPARE(QImage(file("plain.png")).pixel(5, 2), QRgb(0xff102030u));

    free_image bitmap{image_freeimage(7, 3)};
    // A FreeImage-backed image saved as PNG keeps its 7 by 3 size.
    QVERIFY(bitmap.save(file("bitmap.png"), QStringLiteral("PNG"), 0, 2, false, false, false));
    QCOMPARE(QImage(file("bitmap.png")).size(), QSize(7, 3));
}

void tst_image_save::grey_image_is_an_indexed_grey_png()
{
    grey_image grey(16, 16, false);
    // Each byte value 0..255 appears once, value i at (i % 16, i / 16).
    for (int i = 0; i < 256; ++i)
        set_pixel_bytes(grey, i % 16, i / 16, {static_cast<unsigned char>(i)});
    QVERIFY(grey.save(file("grey.png"), QStringLiteral("PNG"), -1, 0, false, false, true));
    const QImage read(file("grey.png"));
    // Qt's PNG writer stores an all-grey colour table as an 8-bit grey PNG.
    QVERIFY(read.format() == QImage::Format_Indexed8 || read.format() == QImage::Format_Grayscale8);
    // Steps of 17 visit the diagonal: i = 17k lands at (k, k) for k = 0..15.
    for (int i = 0; i < 256; i += 17)
        QCOMPARE(read.pixel(i % 16, i / 16), qRgb(i, i, i));

    // The storage's own writer, with the format taken from the file name.
    const ost::image_simple<1, unsigned char>& storage = grey;
    QVERIFY(storage.save_qimage(file("storage.png"), QString(), -1));
    // Pixel (15, 15) holds value 255.
    QCOMPARE(QImage(file("storage.png")).pixel(15, 15), qRgb(255, 255, 255));
    QVERIFY(!storage.save_qimage(file("missing-folder/storage.png"), QString(), -1));
}

void tst_image_save::encode_png_gives_true_colours()
{
    const bgra_image image = gradient(9, 4);
    const ost::array<char> encoded = image.encode_png();
    // A successful encode must own its buffer and be non-empty.
    QVERIFY(encoded.owned && encoded.size > 0);
    const QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(encoded.data), int(encoded.size));
    QCOMPARE(decoded.pixel(7, 3), QRgb(load_u32_of(image, 7, 3)));
    // This grey image encodes to an empty array.
    QVERIFY(grey_image(3, 3, true).encode_png().empty());
}

void tst_image_save::unpack_rg_splits_channels()
{
    const bgra_image image = gradient(4, 2);
    grey_image red, green;
    image.unpack_rg(red, green);
    QCOMPARE(red.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Red comes from byte 2 and green from byte 1 of each pixel.
            QCOMPARE(pixel_bytes(red, x, y)[0], pixel_bytes(image, x, y)[2]);
            QCOMPARE(pixel_bytes(green, x, y)[0], pixel_bytes(image, x, y)[1]);
        }

    // 8-bit bitmap with padded rows: red is the grey, green is 0.
    free_image grey{image_freeimage(5, 3, 0)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            set_pixel_bytes(grey, x, y, {static_cast<unsigned char>(10 * x + y)});
    // grey_green starts as 1 by 1; the check below shows unpack_rg resizes it to the bitmap's
    // size.
    grey_image grey_red(5, 3, true), grey_green(1, 1, false);
    grey.unpack_rg(grey_red, grey_green);
    // The pixel at (4, 2) was set to 10 * 4 + 2 = 42.
    QCOMPARE(pixel_bytes(grey_red, 4, 2)[0], static_cast<unsigned char>(42));
    QCOMPARE(grey_green.size(), QSize(5, 3));
    for (const auto& pixel : all_pixels(grey_green))
        QCOMPARE(int(pixel[0]), 0);

    // A 24-bit bitmap is read through its 32-bit conversion, never past its rows.
    free_image rgb{image_freeimage(3, 3, ost::pixel_argb(0xff336699u))};
    rgb.convert_to(3);
    QCOMPARE(rgb.bytes_per_pixel(), 3);
    grey_image rgb_red, rgb_green;
    rgb.unpack_rg(rgb_red, rgb_green);
    // 0xff336699 has red 0x33 and green 0x66.
    QCOMPARE(int(pixel_bytes(rgb_red, 2, 2)[0]), 0x33);
    QCOMPARE(int(pixel_bytes(rgb_green, 2, 2)[0]), 0x66);

    // Fewer than 8 bits per pixel: the outputs stay as they are.
    free_image bits{image_freeimage(8, 8, 200)};
    FIBITMAP* one_bit = FreeImage_Threshold(bits.bitmap, 128);
    QVERIFY(one_bit);
    // The thresholded bitmap replaces the original, which is unloaded first, so bits owns one_bit
    // from here on.
    FreeImage_Unload(bits.bitmap);
    bits.bitmap = one_bit;
    grey_image untouched_red(2, 2, true), untouched_green(2, 2, true);
    bits.unpack_rg(untouched_red, untouched_green);
    QCOMPARE(untouched_red.size(), QSize(2, 2));
    QCOMPARE(untouched_green.size(), QSize(2, 2));
}

// Creates the application and runs every private slot in declaration order.
QTEST_MAIN(tst_image_save)
#include "tst_image_save.moc"
