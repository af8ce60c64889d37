// The FreeImage storage: decoding every working layout, profiles chosen on
// load, saving, conversions, orientation of every depth and corrupt input.

// Local
#include "freeimage_test_helpers.h"
#include "ost/freeimage/image_freeimage.h"
#include "ost/freeimage/image_unified_freeimage.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>

using ost::image_freeimage;

namespace
{
// FreeImage keeps scan line 0 at the bottom; files written here therefore set
// row y of the picture at scan line height - 1 - y.
struct written_file
{
    QString path;
    QByteArray bytes;
};

bool save_bitmap(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const QString& path, int flags = 0)
{
    // encodeName gives the file name in the local 8-bit encoding FreeImage_Save takes; the bitmap
    // is unloaded whether or not saving worked, so callers hand over ownership.
    const bool ok = FreeImage_Save(format, bitmap, QFile::encodeName(path).constData(), flags) != FALSE;
    FreeImage_Unload(bitmap);
    return ok;
}

// 2 x 2 picture: top row red, green; bottom row blue, white.
FIBITMAP* make_colour_bitmap_24()
{
    // The masks give the channel layout; the byte arrays below are in blue, green, red order.
    FIBITMAP* bitmap = FreeImage_Allocate(2, 2, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    const unsigned char top[6] = {0, 0, 255, 0, 255, 0}; // B G R: red, green
    const unsigned char bottom[6] = {255, 0, 0, 255, 255, 255}; // blue, white
    std::memcpy(FreeImage_GetScanLine(bitmap, 1), top, 6);
    std::memcpy(FreeImage_GetScanLine(bitmap, 0), bottom, 6);
    return bitmap;
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

uint32_t word_at(const image_freeimage& image, int x, int y)
{
    uint32_t word;
    // memcpy avoids an unaligned read; on a little-endian host the bytes B, G, R, A read as
    // 0xAARRGGBB, so opaque red is 0xffff0000.
    std::memcpy(&word, image.scan_line(y) + 4 * x, 4);
    return word;
}

struct rgba16
{
    // Matches the 8-byte RGBA16 pixel: four 16-bit channels in red, green, blue, alpha order.
    uint16_t r, g, b, a;
};

rgba16 rgba16_at(const image_freeimage& image, int x, int y)
{
    rgba16 pixel;
    std::memcpy(&pixel, image.scan_line(y) + 8 * x, 8);
    return pixel;
}

// Standard error while it lives, for the storage's own messages.
struct captured_stderr
{
    std::stringstream text;
    std::streambuf* previous;
    // text is declared before previous, so it is built before its buffer is handed to std::cerr;
    // the destructor puts the old buffer back.
    captured_stderr() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~captured_stderr() { std::cerr.rdbuf(previous); }
};

quint32 read_le(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    // Walks from the last byte to the first, so the bytes 34 12 read with size 2 give 0x1234.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

void put_le(QByteArray& bytes, int at, int size, quint32 value)
{
    // Lowest byte first: 1042 with size 4 writes the bytes 12 04 00 00.
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

void put_be(QByteArray& bytes, int at, int size, quint32 value)
{
    // Highest byte first, the order PNG and JPEG headers use for sizes.
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * (size - 1 - i))) & 0xff);
}

// Same CRC-32 as PNG chunks use, needed to keep a patched IHDR valid.
quint32 crc32_of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The offset of a tag's entry in the first directory of a little-endian TIFF.
int tiff_entry(const QByteArray& tiff, int tag)
{
    // Header bytes 4 to 7 give the offset of the first directory, which begins with a 2-byte entry
    // count.
    const int directory = int(read_le(tiff, 4, 4));
    const int entries = int(read_le(tiff, directory, 2));
    for (int i = 0; i < entries; ++i) {
        // Entries are 12 bytes each: tag, type, count, then a 4-byte value or offset.
        const int entry = directory + 2 + 12 * i;
        if (int(read_le(tiff, entry, 2)) == tag)
            return entry;
    }
    // -1 means the tag is not in the first directory.
    return -1;
}

// A small file of the format whose header declares width x height instead.
QByteArray forged_size(FREE_IMAGE_FORMAT format, quint32 width, quint32 height)
{
    if (format == FIF_BMP) {
        // 1,042 bytes: a 24-bit header and a few bytes of pixels.
        QByteArray bmp(1042, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        // BMP fields: file size at 2, pixel data offset 54 at 10, a 40-byte info header at 14,
        // width at 18, height at 22, one plane at 26 and 24 bits per pixel at 28.
        put_le(bmp, 2, 4, 1042);
        put_le(bmp, 10, 4, 54);
        put_le(bmp, 14, 4, 40);
        put_le(bmp, 18, 4, width);
        put_le(bmp, 22, 4, height);
        put_le(bmp, 26, 2, 1);
        put_le(bmp, 28, 2, 24);
        // Fills the few pixel bytes with a varying pattern, far fewer than the declared size
        // needs.
        for (int i = 54; i < bmp.size(); ++i)
            bmp[i] = char(i * 7);
        return bmp;
    }
    // PFM header: PF for colour, then width and height, then a negative scale meaning
    // little-endian samples, followed by only 600 bytes of data.
    if (format == FIF_PFM)
        return QByteArray("PF\n") + QByteArray::number(width) + " " + QByteArray::number(height) + "\n-1.0\n" +
            QByteArray(600, '\x3f');
    // Other formats start from a genuine 8 x 8 encoding, and only their size fields are patched.
    FIBITMAP* bitmap = FreeImage_Allocate(8, 8, 24);
    FIMEMORY* memory = FreeImage_OpenMemory();
    // JPEG_BASELINE requests a baseline frame, so the FFC0 marker searched for below is present.
    FreeImage_SaveToMemory(format, bitmap, memory, format == FIF_JPEG ? JPEG_BASELINE : 0);
    FreeImage_Unload(bitmap);
    QByteArray bytes = take_memory_bytes(memory);
    switch (format) {
    case FIF_PNG:
        // IHDR data starts at 16, after the signature, chunk length and type, and its first 8
        // bytes are width and height.
        put_be(bytes, 16, 4, width);
        put_be(bytes, 20, 4, height);
        // The CRC at 29 covers the type and the 13 data bytes from offset 12, 17 bytes in all, so
        // the patched header still passes its check.
        put_be(bytes, 29, 4, crc32_of(bytes.mid(12, 17)));
        break;
    case FIF_JPEG: {
        const int frame = bytes.indexOf("\xff\xc0");
        // After the 2-byte marker come a 2-byte length and a 1-byte precision, so height sits at
        // +5 and width at +7, 16 bits each.
        put_be(bytes, frame + 5, 2, height);
        put_be(bytes, frame + 7, 2, width);
        break;
    }
    case FIF_TIFF:
        // Tags 256 and 257 are the image width and length.
        for (int tag : {256, 257}) {
            const int entry = tiff_entry(bytes, tag);
            put_le(bytes, entry + 2, 2, 4); // LONG
            // The value occupies the last 4 bytes of the 12-byte entry.
            put_le(bytes, entry + 8, 4, tag == 256 ? width : height);
        }
        break;
    case FIF_TARGA:
        // The TGA header holds width at 12 and height at 14, 16 bits each, so 65535 is the largest
        // size it can declare.
        put_le(bytes, 12, 2, width);
        put_le(bytes, 14, 2, height);
        break;
    default:
        break;
    }
    return bytes;
}
} // namespace

class tst_image_freeimage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Gives paths inside the shared temporary directory, which stays for the whole run.
    QString file(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Runs once, before the first test.
        ost::freeimage_init();
    }

    void grey_jpeg_loads_as_bgra_top_row_first()
    {
        FIBITMAP* grey = FreeImage_Allocate(16, 16, 8);
        for (int y = 0; y < 16; ++y)
            std::memset(FreeImage_GetScanLine(grey, 15 - y), y < 8 ? 20 : 230, 16); // dark top half
        QVERIFY(save_bitmap(grey, FIF_JPEG, file("grey.jpg"), JPEG_QUALITYSUPERB));

        image_freeimage image(file("grey.jpg"), false, ost::exif_tag_map());
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(image.width(), 16);
        // Rows 1 and 14 are sampled away from the edge between rows 7 and 8, where JPEG blurs; a
        // tolerance of 6 allows for compression loss.
        const uint32_t top = word_at(image, 3, 1);
        const uint32_t bottom = word_at(image, 3, 14);
        // Alpha is 255, and the three colour bytes are equal, as grey requires.
        QCOMPARE(top >> 24, 255u);
        QCOMPARE(top & 0xff, (top >> 8) & 0xff);
        QCOMPARE(top & 0xff, (top >> 16) & 0xff);
        QVERIFY(qAbs(int(top & 0xff) - 20) < 6);
        QVERIFY(qAbs(int(bottom & 0xff) - 230) < 6);
    }

    void colour_png_keeps_channel_and_row_order()
    {
        QVERIFY(save_bitmap(make_colour_bitmap_24(), FIF_PNG, file("colours.png")));
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(word_at(image, 0, 0), 0xffff0000u); // red, top left
        QCOMPARE(word_at(image, 1, 0), 0xff00ff00u);
        QCOMPARE(word_at(image, 0, 1), 0xff0000ffu);
        QCOMPARE(word_at(image, 1, 1), 0xffffffffu);
        // get returns the same word as a pixel_argb: blue at column 0 of row 1.
        QCOMPARE(image.get(0, 1).argb, 0xff0000ffu);
    }

    void rgb16_tiff_loads_as_rgba16_with_opaque_alpha()
    {
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 3, 2);
        FIRGB16* top = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, 1));
        FIRGB16* bottom = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, 0));
        for (int x = 0; x < 3; ++x) {
            top[x] = FIRGB16{1000, 2000, 3000};
            bottom[x] = FIRGB16{60000, 50000, 40000};
        }
        QVERIFY(save_bitmap(bitmap, FIF_TIFF, file("deep.tif")));

        image_freeimage image(file("deep.tif"), false, ost::exif_tag_map());
        QCOMPARE(image.bytes_per_pixel(), 8);
        QCOMPARE(FreeImage_GetImageType(image.bitmap), FIT_RGBA16);
        // Column 2 of row 0 is read so the whole row is covered, not just its first pixel; alpha
        // is added as 65535.
        const rgba16 first = rgba16_at(image, 2, 0);
        QCOMPARE(first.r, uint16_t(1000));
        QCOMPARE(first.g, uint16_t(2000));
        QCOMPARE(first.b, uint16_t(3000));
        QCOMPARE(first.a, uint16_t(65535));
        QCOMPARE(rgba16_at(image, 0, 1).r, uint16_t(60000));
        // The transforms are built for the layout the storage really has.
        QVERIFY(image.transform() != nullptr);
    }

    void float_values_clamp_and_truncate_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("expected");
        // Samples are scaled by 65535 and truncated: 0.5 gives 32767.5 and becomes 32767, and the
        // fixed green of 0.25 gives 16383.75 and becomes 16383.
        QTest::newRow("half") << 0.5f << 32767;
        QTest::newRow("one") << 1.0f << 65535;
        // Values above 1 clamp to 65535, while negative values and NaN become 0.
        QTest::newRow("hdr above one clamps") << 7.25f << 65535;
        QTest::newRow("negative") << -0.5f << 0;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void float_values_clamp_and_truncate()
    {
        QFETCH(float, value);
        QFETCH(int, expected);
        FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, 2, 2);
        for (int y = 0; y < 2; ++y) {
            FIRGBF* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, y));
            line[0] = FIRGBF{value, 0.25f, 0.0f};
            line[1] = FIRGBF{value, 0.25f, 0.0f};
        }
        FIMEMORY* memory = FreeImage_OpenMemory();
        // PFM keeps float samples, so the loader itself must turn them into RGBA16.
        QVERIFY(FreeImage_SaveToMemory(FIF_PFM, bitmap, memory));
        FreeImage_Unload(bitmap);
        const QByteArray bytes = take_memory_bytes(memory);

        image_freeimage image;
        image.loadFromData(bytes, ost::exif_tag_map());
        QCOMPARE(image.bytes_per_pixel(), 8);
        const rgba16 pixel = rgba16_at(image, 0, 0);
        QCOMPARE(int(pixel.r), expected);
        QCOMPARE(int(pixel.g), 16383);
        QCOMPARE(int(pixel.a), 65535);
    }

    void one_bit_image_is_refused_and_cleared()
    {
        FIBITMAP* bitmap = FreeImage_Allocate(8, 8, 1);
        FIMEMORY* memory = FreeImage_OpenMemory();
        QVERIFY(FreeImage_SaveToMemory(FIF_PNG, bitmap, memory));
        FreeImage_Unload(bitmap);
        const QByteArray bytes = take_memory_bytes(memory);

        // A storage that had a profile loses it with the refused depth.
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        QVERIFY(image.icc_profile != nullptr);
        // A 1-bit PNG is refused: the storage is marked invalid yet keeps a bitmap, while its
        // profile and both transforms are cleared.
        image.loadFromData(bytes, ost::exif_tag_map());
        QVERIFY(!image.is_valid());
        QVERIFY(image.bitmap != nullptr);
        QCOMPARE(image.icc_profile, nullptr);
        QCOMPARE(image.transform(), nullptr);
        QCOMPARE(image.transform_reverse(), nullptr);
        // Turning it refuses before any band runs.
        ost::image_unified<image_freeimage> unified(std::move(image));
        QVERIFY_EXCEPTION_THROWN(unified.correct_orientation(6), ost::exception);
    }

    void unusable_input_clears_the_storage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << "missing.png" << QByteArray();
        QTest::newRow("zero-byte file") << "empty.jpg" << QByteArray("");
        QTest::newRow("unknown format") << "noise.bin" << QByteArray("this is not an image at all");
        QTest::newRow("bad jpeg") << "bad.jpg" << QByteArray("\xff\xd8\xff\xe0garbage", 12);
    }
    void unusable_input_clears_the_storage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        // The missing-file row writes nothing, so the load finds no file at all.
        if (name != "missing.png") {
            QFile out(file(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        // Starts from a valid storage, so the test shows that a failed load clears it rather than
        // never filling it.
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        QVERIFY(image.is_valid());
        image.load(file(name), ost::exif_tag_map());
        QVERIFY(!image.is_valid());
        QCOMPARE(image.bitmap, nullptr);
        QCOMPARE(image.icc_profile, nullptr);
        QCOMPARE(image.transform(), nullptr);
        QCOMPARE(image.width(), 0);
        // Everything reads as empty: no bitmap, profile or transform, width 0 and size 0.
        QCOMPARE(image.size_in_bytes(), std::size_t(0));
    }

    void save_flags_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("flags");
        // The JPEG flags carry the quality, clamped to 100, in the low byte (0x55 is 85, 0x64 is
        // 100) above 0x8000; -1 also gives 100, while 0 and -7 leave only 0x8000.
        QTest::newRow("jpeg 85") << int(FIF_JPEG) << 85 << 0x8055;
        QTest::newRow("jpeg 150") << int(FIF_JPEG) << 150 << 0x8064;
        QTest::newRow("jpeg -1") << int(FIF_JPEG) << -1 << 0x8064;
        QTest::newRow("jpeg 0") << int(FIF_JPEG) << 0 << 0x8000;
        QTest::newRow("jpeg -7") << int(FIF_JPEG) << -7 << 0x8000;
        // PNG quality 100 gives 9, 42 gives 4 and -1 gives 1, while 5 and -3 give 0x100; for 5 the
        // next test finds the data stored uncompressed.
        QTest::newRow("png 5") << int(FIF_PNG) << 5 << 0x100;
        QTest::newRow("png 100") << int(FIF_PNG) << 100 << 9;
        QTest::newRow("png 42") << int(FIF_PNG) << 42 << 4;
        QTest::newRow("png -1") << int(FIF_PNG) << -1 << 1;
        QTest::newRow("png -3") << int(FIF_PNG) << -3 << 0x100;
        // TIFF gets 0x4000 at quality 12 and BMP gets 0 at quality 90.
        QTest::newRow("tiff") << int(FIF_TIFF) << 12 << 0x4000;
        QTest::newRow("bmp") << int(FIF_BMP) << 90 << 0;
    }
    void save_flags()
    {
        QFETCH(int, format);
        QFETCH(int, quality);
        QFETCH(int, flags);
        QCOMPARE(ost::freeimage_save_flags(format, quality), flags);
    }

    // save() writes with those flags: what each flag does is read back from
    // the written file (PNG stored or deflated, JPEG quality through its DC
    // quantiser and 4:2:2 chroma through the luma sampling, TIFF LZW).
    void save_writes_with_the_save_flags_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("expected");
        QTest::newRow("png 5: not compressed") << "PNG" << 5 << "png stored" << 1;
        QTest::newRow("png 100: level 9") << "PNG" << 100 << "png stored" << 0;
        QTest::newRow("jpeg 85: quality 85") << "JPEG" << 85 << "jpeg dc quantiser" << 5;
        QTest::newRow("jpeg 20: quality 20") << "JPEG" << 20 << "jpeg dc quantiser" << 40;
        QTest::newRow("jpeg 150: quality 100") << "JPEG" << 150 << "jpeg dc quantiser" << 1;
        QTest::newRow("jpeg 0: FreeImage's default 75") << "JPG" << 0 << "jpeg dc quantiser" << 8;
        QTest::newRow("jpeg 85: 4:2:2") << "JPEG" << 85 << "jpeg luma sampling" << 0x21;
        QTest::newRow("tiff: LZW") << "TIFF" << 50 << "tiff compression" << 5;
    }
    void save_writes_with_the_save_flags()
    {
        QFETCH(QString, format);
        QFETCH(int, quality);
        QFETCH(QString, property);
        QFETCH(int, expected);
        // A single colour deflates to almost nothing, so the file size alone tells stored PNG from
        // compressed PNG.
        const int side = 64;
        image_freeimage image(side, side, ost::pixel_argb(0xff336699u));
        const QString path = file("flags." + format.toLower());
        QVERIFY(image.save(path, format, quality, 0));
        const QByteArray bytes = read_all(path);
        int seen = -1;
        // Stored data needs at least 64 × 64 × 3 = 12288 bytes, far more than deflate produces for
        // one colour.
        if (property == "png stored") {
            seen = bytes.size() >= side * side * 3 ? 1 : 0; // opaque: written as RGB
        } else if (property == "jpeg dc quantiser") {
            // The FFDB marker is followed by a 2-byte length and a byte of precision and table id,
            // so +5 is the first, DC, entry of the first table.
            const int table = bytes.indexOf("\xff\xdb");
            QVERIFY(table > 0);
            seen = quint8(bytes[table + 5]);
        } else if (property == "jpeg luma sampling") {
            // SOF0 holds marker, length, precision, height, width and component count in 10 bytes;
            // +10 is the first component's id and +11 its sampling byte, where 0x21 means 2
            // horizontal by 1 vertical.
            const int frame = bytes.indexOf("\xff\xc0");
            QVERIFY(frame > 0);
            seen = quint8(bytes[frame + 11]);
        } else if (property == "tiff compression") {
            // Tag 259 is Compression, and its SHORT value sits in the first 2 bytes of the value
            // field.
            const int entry = tiff_entry(bytes, 259);
            QVERIFY(entry > 0);
            seen = int(read_le(bytes, entry + 8, 2));
        }
        QCOMPARE(seen, expected);
    }

    void mode_2_writes_png_with_true_colours_whatever_the_name()
    {
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        // Mode 2 overrides both the .jpg name and the "JPEG" format and writes PNG.
        QVERIFY(image.save(file("as_png.jpg"), "JPEG", 90, 2));
        const QByteArray written = read_all(file("as_png.jpg"));
        QVERIFY(written.startsWith("\x89PNG"));
        const QImage seen = QImage::fromData(written, "PNG");
        // Decoding with QImage checks that red and blue are not swapped on the way out.
        QCOMPARE(seen.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(seen.pixel(0, 1), qRgb(0, 0, 255));
    }

    void saved_jpeg_of_32_bits_leaves_the_storage_unchanged()
    {
        // Starts as half-transparent red; row 0 is then painted opaque green.
        image_freeimage image(20, 10, ost::pixel_argb(0x80ff0000u));
        for (int x = 0; x < 20; ++x)
            ost::store_u32(image.scan_line(0) + 4 * x, 0xff00ff00u);
        // JPEG holds no alpha, so saving works on a converted copy, and the storage must keep its
        // 4 bytes per pixel and its exact words.
        QVERIFY(image.save(file("from32.jpg"), "JPG", 85, 0));
        QCOMPARE(image.bytes_per_pixel(), 4);
        QCOMPARE(word_at(image, 0, 0), 0xff00ff00u);
        QCOMPARE(word_at(image, 0, 9), 0x80ff0000u);
        const QImage seen(file("from32.jpg"));
        QCOMPARE(seen.size(), QSize(20, 10));
        // Column 10 of the bottom row must still read as red.
        QVERIFY(qRed(seen.pixel(10, 9)) > 200);
        QVERIFY(qGreen(seen.pixel(0, 0)) > 150); // row 0 is still the top row on disk
    }

    void saved_file_reloads_to_the_same_pixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("png by name") << "round.png"
                                     << "";
        // An empty format picks the writer from the file name; .data is no known extension, so
        // TIFF is named explicitly.
        QTest::newRow("tiff by format") << "round.data"
                                        << "TIFF";
        QTest::newRow("bmp") << "round.bmp"
                             << "";
    }
    void saved_file_reloads_to_the_same_pixels()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        QVERIFY(image.save(file(name), format, 80, 0));
        image_freeimage again(file(name), false, ost::exif_tag_map());
        QCOMPARE(again.width(), 2);
        // Every word must survive saving and reloading exactly, which is why only lossless formats
        // appear in the rows.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(word_at(again, x, y), word_at(image, x, y));
    }

    void constructors_fill_their_bitmaps()
    {
        // A byte fill value gives a storage of 1 byte per pixel.
        image_freeimage grey(3, 2, 7);
        QCOMPARE(grey.bytes_per_pixel(), 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(int(grey.scan_line(y)[x]), 7);
        image_freeimage grey_pixel(3, 2, ost::pixel<1, unsigned char>{{9}});
        QCOMPARE(int(grey_pixel.scan_line(1)[2]), 9);
        image_freeimage colour(4, 3, ost::pixel_argb(0x11223344u));
        QCOMPARE(word_at(colour, 3, 2), 0x11223344u);
        // Without a fill the storage is 4 bytes per pixel and zeroed; 4 × 3 pixels × 4 bytes = 48.
        image_freeimage zero(4, 3);
        QCOMPARE(word_at(zero, 1, 1), 0u);
        QCOMPARE(zero.planes(), 1);
        QCOMPARE(zero.size_in_bytes(), std::size_t(48));
    }

    void copy_assignment_of_same_shape_copies_rows()
    {
        FIBITMAP* first = FreeImage_Allocate(5, 3, 24);
        FIBITMAP* second = FreeImage_Allocate(5, 3, 24);
        // Row y gets the bytes y × 20 + x, so the rows differ from each other.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 15; ++x)
                FreeImage_GetScanLine(first, y)[x] = static_cast<BYTE>(y * 20 + x);
        image_freeimage source;
        source.bitmap = first;
        image_freeimage target;
        target.bitmap = second;
        // With the same width, height and depth, rows are copied into the target's own bitmap and
        // compared over the 15 visible bytes of each row.
        target = source;
        QCOMPARE(target.bitmap, second); // kept its own bitmap
        for (int y = 0; y < 3; ++y)
            QCOMPARE(std::memcmp(target.scan_line(y), source.scan_line(y), 15), 0);

        // Same depth and size but another pixel type is not copied row by row.
        image_freeimage words;
        words.bitmap = FreeImage_AllocateT(FIT_UINT16, 4, 2);
        image_freeimage rgb565;
        rgb565.bitmap = FreeImage_Allocate(4, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
        // UINT16 and 16-bit 565 share depth and size but not image type, so the target ends up
        // with the source's type rather than a row copy.
        rgb565 = words;
        QCOMPARE(FreeImage_GetImageType(rgb565.bitmap), FIT_UINT16);
    }

    void copies_rebuild_profile_and_transforms()
    {
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        // colours.png was written by an earlier test and loads with a profile record.
        QVERIFY(image.icc_profile_data()->size > 0);
        const image_freeimage copy(image);
        QVERIFY(copy.bitmap != image.bitmap);
        // The copy gets its own bitmap and profile handle and rebuilds its transforms.
        QVERIFY(copy.icc_profile != nullptr && copy.icc_profile != image.icc_profile);
        QVERIFY(copy.transform() != nullptr);
        image_freeimage moved(std::move(image));
        // A move leaves the source without a bitmap while the target keeps working transforms.
        QCOMPARE(image.bitmap, nullptr);
        QVERIFY(moved.transform() != nullptr);
    }

    void conversions_between_depths()
    {
        image_freeimage image(file("colours.png"), false, ost::exif_tag_map());
        // Widening to 8 bytes per pixel keeps the profile record.
        image.convert_to_64_bits();
        QCOMPARE(image.bytes_per_pixel(), 8);
        QVERIFY(image.icc_profile_data()->size > 0);
        QCOMPARE(rgba16_at(image, 0, 0).r, uint16_t(0xff00)); // FreeImage widens by a shift
        image.convert_to_32_bits();
        // Narrowing takes the high byte of 0xff00, so red returns exactly to 0xff.
        QCOMPARE(word_at(image, 0, 0), 0xffff0000u);
        image.convert_to(3);
        QCOMPARE(image.bytes_per_pixel(), 3);
        image.convert_to(5); // not a depth: nothing happens
        QCOMPARE(image.bytes_per_pixel(), 3);

        // A conversion FreeImage cannot make keeps the old bitmap.
        image_freeimage complex;
        complex.bitmap = FreeImage_AllocateT(FIT_COMPLEX, 2, 2);
        // FreeImage cannot turn FIT_COMPLEX into 24-bit, so the storage keeps the original bitmap
        // and type.
        complex.convert_to(3);
        QVERIFY(complex.bitmap != nullptr);
        QCOMPARE(FreeImage_GetImageType(complex.bitmap), FIT_COMPLEX);
    }

    void grey_conversion_averages_and_asserts_other_depths()
    {
        image_freeimage image(2, 1, ost::pixel_argb(0xff0a141eu)); // 30 + 20 + 10
        image.convert_to_8_bits();
        QCOMPARE(image.bytes_per_pixel(), 1);
        // The grey byte is the plain mean of the three channels, 60 / 3 = 20.
        QCOMPARE(int(image.scan_line(0)[0]), 20);

        image_freeimage three;
        three.bitmap = FreeImage_Allocate(2, 2, 24);
        bool thrown = false;
        try {
            // A 3-byte storage is rejected by throwing a std::string that names the failed
            // condition, and the bitmap stays at 3 bytes per pixel.
            three.convert_to_8_bits();
        } catch (const std::string& text) {
            thrown = QString::fromStdString(text).contains("\"bpp==4||bpp==8\" failed");
        }
        QVERIFY(thrown);
        QCOMPARE(three.bytes_per_pixel(), 3);
    }

    void conversions_out_of_the_storage()
    {
        image_freeimage rgb;
        rgb.bitmap = make_colour_bitmap_24();
        FreeImage_FlipVertical(rgb.bitmap); // top row first, as a loaded storage
        // After the flip, the first row of data is the picture's top row.
        const auto three = ost::image_simple<3, unsigned char>(rgb);
        const unsigned char expected_row[6] = {0, 0, 255, 0, 255, 0};
        QCOMPARE(std::memcmp(three.data, expected_row, 6), 0); // blue, green, red as stored

        image_freeimage grey(3, 2, 5);
        grey.scan_line(1)[2] = 99;
        const auto one = ost::image_simple<1, unsigned char>(grey);
        // Three by two gives 6 pixels, and data[5] is column 2 of row 1, set to 99 above.
        QCOMPARE(one.count, std::size_t(6));
        QCOMPARE(int(one.data[5]), 99);

        // Going from 3 bytes to 4 adds opaque alpha, so red becomes 0xffff0000.
        const auto four = ost::image_simple<4, unsigned char>(rgb);
        QCOMPARE(ost::load_u32(four.data), 0xffff0000u);
        QCOMPARE(rgb.bytes_per_pixel(), 3); // the source is never changed

        image_freeimage four_bytes(2, 2);
        // A 4-byte storage cannot give a 3-byte image_simple and throws ost::exception.
        QVERIFY_EXCEPTION_THROWN((ost::image_simple<3, unsigned char>(four_bytes)), ost::exception);

        const auto crossbreed = ost::to_crossbreed(rgb);
        // to_crossbreed keeps top-to-bottom order: red in row 0, blue in row 1.
        QCOMPARE(crossbreed.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(crossbreed.pixel(0, 1), qRgb(0, 0, 255));

        // Width 0 and height -5 still produce a storage 10 wide; the last argument sets the bytes
        // per pixel.
        const auto result = ost::make_image_of_size(0, -5, 1);
        QCOMPARE(result.width(), 10);
        QCOMPARE(result.bytes_per_pixel(), 1);
        QCOMPARE(ost::make_image_of_size(3, 4, 4).bytes_per_pixel(), 4);
    }

    // Every orientation code on every depth FreeImage can hold. The 3 x 2
    // picture numbers its pixels 1 2 3 / 4 5 6; the expected rows follow.
    void orientation_turns_every_depth_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("width");
        QTest::addColumn<QVector<int>>("expected");
        // Codes 5 to 8 swap width and height, so their result is 2 wide and 3 high.
        const struct
        {
            int code;
            const char* name;
            int width;
            QVector<int> pixels;
        } codes[] = {
            {1, "unchanged", 3, {1, 2, 3, 4, 5, 6}},
            {2, "mirror left to right", 3, {3, 2, 1, 6, 5, 4}},
            {3, "rotate 180", 3, {6, 5, 4, 3, 2, 1}},
            {4, "mirror top to bottom", 3, {4, 5, 6, 1, 2, 3}},
            {5, "mirror about the main diagonal", 2, {1, 4, 2, 5, 3, 6}},
            {6, "rotate 90 counter-clockwise", 2, {3, 6, 2, 5, 1, 4}},
            {7, "mirror about the other diagonal", 2, {6, 3, 5, 2, 4, 1}},
            {8, "rotate 90 clockwise", 2, {4, 1, 5, 2, 6, 3}},
        };
        // Eight codes on eight pixel sizes make 64 rows, each named by its code, name and size.
        for (const auto& c : codes)
            for (int bytes : {1, 2, 3, 4, 6, 8, 12, 16})
                QTest::newRow(qPrintable(QString("%1 %2, %3 bytes").arg(c.code).arg(c.name).arg(bytes)))
                    << bytes << c.code << c.width << c.pixels;
    }
    void orientation_turns_every_depth()
    {
        QFETCH(int, bytes);
        QFETCH(int, code);
        QFETCH(int, width);
        QFETCH(QVector<int>, expected);
        // Sizes 1, 3 and 4 stay FIT_BITMAP with bytes × 8 bits, while the others need their own
        // image types.
        FREE_IMAGE_TYPE type = FIT_BITMAP;
        switch (bytes) {
        case 2:
            type = FIT_UINT16;
            break;
        case 6:
            type = FIT_RGB16;
            break;
        case 8:
            type = FIT_RGBA16;
            break;
        case 12:
            type = FIT_RGBF;
            break;
        case 16:
            type = FIT_RGBAF;
            break;
        default:
            break;
        }
        ost::image_unified<image_freeimage> image;
        image.bitmap = FreeImage_AllocateT(type, 3, 2, bytes * 8);
        QVERIFY(image.bitmap);
        QCOMPARE(image.bytes_per_pixel(), bytes);
        // Pixels numbered 1..6 row by row, every byte of a pixel its number.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::memset(image.scan_line(y) + x * bytes, 1 + y * 3 + x, std::size_t(bytes));
        // The Orientation tag and is_raw are set so the test can show that correct_orientation
        // leaves both untouched.
        image.exif_tags["Orientation"] = "Rotate 90 CW";
        image.is_raw = true;

        image.correct_orientation(code);
        // Six pixels in all: a width of 3 gives 2 rows, a width of 2 gives 3.
        const int height = 6 / width;
        QCOMPARE(image.width(), width);
        QCOMPARE(image.height(), height);
        QCOMPARE(image.bytes_per_pixel(), bytes);
        QCOMPARE(FreeImage_GetImageType(image.bitmap), type);
        QVector<int> seen;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = image.scan_line(y) + x * bytes;
                // Every byte of a pixel must still equal its first byte, so a move that splits or
                // shuffles a pixel's bytes is caught.
                for (int b = 1; b < bytes; ++b)
                    QCOMPARE(int(pixel[b]), int(pixel[0]));
                seen << int(pixel[0]);
            }
        QCOMPARE(seen, expected);
        QVERIFY(image.is_raw);
        QCOMPARE(image.exif_tags.at("Orientation"), QString("Rotate 90 CW"));
    }

    void orientation_carries_the_profile()
    {
        ost::image_unified<image_freeimage> image;
        // Assigns through the base class to load deep.tif, written by
        // rgb16_tiff_loads_as_rgba16_with_opaque_alpha, into the unified wrapper.
        static_cast<image_freeimage&>(image) = image_freeimage(file("deep.tif"), false, ost::exif_tag_map());
        const QByteArray before(static_cast<const char*>(image.icc_profile_data()->data),
                                int(image.icc_profile_data()->size));
        // Code 5 swaps the axes: the top-right pixel (2, 0) with red 1000 lands at (0, 2), and the
        // bottom-left pixel (0, 1) with 60000 lands at (1, 0).
        image.correct_orientation(5);
        QCOMPARE(image.width(), 2);
        QCOMPARE(rgba16_at(image, 0, 2).r, uint16_t(1000));
        QCOMPARE(rgba16_at(image, 1, 0).r, uint16_t(60000));
        QVERIFY(image.icc_profile != nullptr);
        QCOMPARE(
            QByteArray(static_cast<const char*>(image.icc_profile_data()->data), int(image.icc_profile_data()->size)),
            before);
        QVERIFY(image.transform() != nullptr);
    }

    // Cut and scrambled files of every format whose decoder survives it. Left
    // out: PSD (Debian's FreeImage decoder crashes on some corrupt files) and
    // EXR (OpenEXR's header reader loops forever on some).
    void corrupt_files_fail_cleanly_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bpp");
        QTest::newRow("jpeg") << int(FIF_JPEG) << 24;
        QTest::newRow("png") << int(FIF_PNG) << 32;
        QTest::newRow("tiff") << int(FIF_TIFF) << 24;
        QTest::newRow("bmp") << int(FIF_BMP) << 24;
        QTest::newRow("gif") << int(FIF_GIF) << 8;
        QTest::newRow("targa") << int(FIF_TARGA) << 32;
        QTest::newRow("webp") << int(FIF_WEBP) << 24;
        QTest::newRow("j2k") << int(FIF_J2K) << 24;
        QTest::newRow("pfm") << int(FIF_PFM) << 0;
    }
    void corrupt_files_fail_cleanly()
    {
        QFETCH(int, format);
        QFETCH(int, bpp);
        // bpp 0 selects a float RGBF bitmap, the input PFM takes; the other rows use standard
        // bitmaps of that depth.
        FIBITMAP* bitmap = bpp == 0 ? FreeImage_AllocateT(FIT_RGBF, 64, 48) : FreeImage_Allocate(64, 48, bpp);
        for (int y = 0; y < 48; ++y)
            for (unsigned x = 0; x < FreeImage_GetLine(bitmap); ++x)
                FreeImage_GetScanLine(bitmap, y)[x] = static_cast<BYTE>((x * 7 + y * 13) & 0xff);
        // 8-bit bitmaps get a full palette so the palette formats have colours to write.
        if (bpp == 8)
            for (int i = 0; i < 256; ++i)
                FreeImage_GetPalette(bitmap)[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
        FIMEMORY* memory = FreeImage_OpenMemory();
        QVERIFY(FreeImage_SaveToMemory(FREE_IMAGE_FORMAT(format), bitmap, memory));
        FreeImage_Unload(bitmap);
        const QByteArray good = take_memory_bytes(memory);

        // Seeding with the format number gives each format different but repeatable damage, since
        // mt19937's output is fixed by the standard.
        std::mt19937 random(1234u + unsigned(format));
        QList<QByteArray> damaged;
        // The small cuts fall inside headers, the larger ones cut into the data, and the last
        // drops only one byte.
        for (int cut : {1, 2, 8, 16, 33, good.size() / 4, good.size() / 2, good.size() - 1})
            damaged << good.left(cut);
        for (int round = 0; round < 12; ++round) {
            QByteArray scrambled = good;
            // Each scrambled copy has six bytes overwritten at random positions.
            for (int i = 0; i < 6; ++i)
                scrambled[int(random() % unsigned(scrambled.size()))] = char(random() & 0xff);
            damaged << scrambled;
        }
        for (const QByteArray& bytes : damaged) {
            image_freeimage image;
            image.loadFromData(bytes, ost::exif_tag_map());
            // Failure is allowed; the test only requires that nothing crashes and that a reported
            // success is usable.
            if (image.is_valid()) {
                // Whatever was decoded must be a consistent working layout.
                QVERIFY(image.bytes_per_pixel() == 4 || image.bytes_per_pixel() == 8 || image.bytes_per_pixel() == 2);
                QVERIFY(image.width() > 0 && image.height() > 0);
            }
        }
        image_freeimage image;
        // The undamaged file must load, so the failures above come from the damage and not from
        // the encoding.
        image.loadFromData(good, ost::exif_tag_map());
        QVERIFY(image.is_valid());
    }

    // Headers that declare more pixels than FreeImage's 32-bit row offsets can
    // address (the BMP asks for 4.8 GB) are refused before FreeImage allocates
    // them, with a message and no bitmap; the load reports false.
    void forged_header_sizes_fail_cleanly_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::newRow("bmp") << int(FIF_BMP) << quint32(40000) << quint32(40000);
        QTest::newRow("png") << int(FIF_PNG) << quint32(30000) << quint32(30000);
        QTest::newRow("jpeg") << int(FIF_JPEG) << quint32(65000) << quint32(65000);
        QTest::newRow("tiff") << int(FIF_TIFF) << quint32(100000) << quint32(100000);
        QTest::newRow("targa") << int(FIF_TARGA) << quint32(65535) << quint32(65535);
        QTest::newRow("pfm") << int(FIF_PFM) << quint32(100000) << quint32(100000);
    }
    void forged_header_sizes_fail_cleanly()
    {
        QFETCH(int, format);
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        const QByteArray forged = forged_size(FREE_IMAGE_FORMAT(format), width, height);
        // Keeping the file small shows that the refusal rests on the declared size, not on the
        // bytes present.
        QVERIFY(forged.size() < 2000);
        QString message;
        {
            // Capture lasts only for this block, so std::cerr is restored before the assertions
            // that follow it.
            captured_stderr errors;
            image_freeimage image;
            image.loadFromData(forged, ost::exif_tag_map());
            QVERIFY(!image.is_valid());
            QCOMPARE(image.bitmap, nullptr);
            message = QString::fromStdString(errors.text.str());
        }
        QVERIFY2(message.contains("ERROR: Can't load image. "), qPrintable(message));
        // The message must give the declared size, for example 40000 x 40000 pixels for the BMP.
        QVERIFY2(message.contains(QString("%1 x %2 pixels").arg(width).arg(height)), qPrintable(message));

        QFile written(file("forged.data"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(forged);
        written.close();
        captured_stderr errors;
        ost::image_unified<image_freeimage> image;
        // Loading the same bytes from a file through image_unified must return false, and its
        // message must start with the file's path.
        QVERIFY(!image.load(file("forged.data"), true, false));
        QVERIFY(QString::fromStdString(errors.text.str()).startsWith("ERROR: Can't load " + file("forged.data")));
    }

    // FreeImage's XPM reader reads past its buffer on damaged files: XPM is
    // refused, by content and by name.
    void xpm_is_refused()
    {
        // A well-formed XPM is refused on its content alone.
        const QByteArray xpm =
            "/* XPM */\nstatic char* icon[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n\"b c #0000FF\",\n\"ab\"\n};\n";
        QFile written(file("damaged.xpm"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        // A file named .xpm that holds no picture is refused by its name.
        written.write("no picture here");
        written.close();
        captured_stderr errors;
        image_freeimage by_content;
        by_content.loadFromData(xpm, ost::exif_tag_map());
        QVERIFY(!by_content.is_valid());
        image_freeimage by_name(file("damaged.xpm"), false, ost::exif_tag_map());
        QVERIFY(!by_name.is_valid());
        // Each of the two loads prints the refusal once.
        QCOMPARE(QString::fromStdString(errors.text.str()).count("XPM images are not decoded."), 2);
    }
};

// Runs the tests under a core application without a GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_image_freeimage)
#include "tst_image_freeimage.moc"
