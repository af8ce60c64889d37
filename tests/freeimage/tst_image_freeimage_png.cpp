// The PNG codec standing in for fpng, and the PNG members of the unified
// image over every storage: other programs must see the true colours.

// Local
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/freeimage/png_codec.h"

// Qt
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <cstring>
#include <vector>

namespace png = ost::png_codec;

namespace
{
// Encodes the image with Qt's own PNG writer into memory, which gives reference PNG files made
// without the codec under test.
QByteArray qt_png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Copies the bytes into a new buffer one byte longer than the data and wraps it in an ost::array
// whose size is the data size. Each load therefore gets its own buffer, e.g. the 11 bytes of "no
// png here" go into a 12-byte allocation that reports size 11.
ost::array<char> as_array(const QByteArray& bytes)
{
    char* copy = new char[std::size_t(bytes.size()) + 1];
    std::memcpy(copy, bytes.constData(), std::size_t(bytes.size()));
    return ost::array<char>(copy, std::uint64_t(bytes.size()), true);
}

// Bitwise CRC-32 as PNG chunks use it: reflected polynomial 0xedb88320, start value all ones,
// result inverted.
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

// PNG stores integers most significant byte first, e.g. 40 becomes 00 00 00 28. The caller must
// leave four bytes at the offset.
void put_big_endian(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

// The PNG with its header (IHDR, right after the signature) claiming another
// size, its checksum made right, so only the size is forged.
QByteArray png_with_header(QByteArray png, quint32 width, quint32 height)
{
    // After the 8-byte signature come the IHDR length (offsets 8 to 11) and type (12 to 15), then
    // width at 16 and height at 20.
    put_big_endian(png, 16, width);
    put_big_endian(png, 20, height);
    // The checksum covers the chunk type plus its 13 data bytes, 17 bytes from offset 12, and sits
    // right after them at 29. Recomputing it means a decoder can only reject the file for the size
    // it declares.
    put_big_endian(png, 29, crc32_of(png.mid(12, 17)));
    return png;
}

// 2 x 2: red, green / blue, half-transparent white.
QImage colour_square()
{
    // Format_ARGB32 is not premultiplied, so the half-transparent pixel keeps its 255, 255, 255
    // colour values.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 255));
    image.setPixel(0, 1, qRgba(0, 0, 255, 255));
    image.setPixel(1, 1, qRgba(255, 255, 255, 128));
    return image;
}
} // namespace

class tst_image_freeimage_png : public QObject
{
    Q_OBJECT

private slots:
    // Sixteen rows: 3 or 4 channels, either channel order, either compression, and either no
    // padding or 5 × channels bytes after each row. A row is named like "4ch bgr small pad20".
    void round_trip_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("blue_first");
        QTest::addColumn<bool>("small");
        QTest::addColumn<int>("padding");
        for (int channels : {3, 4})
            for (bool blue_first : {false, true})
                for (bool small : {false, true})
                    for (int padding : {0, 5 * channels})
                        QTest::newRow(qPrintable(QString("%1ch %2 %3 pad%4")
                                                     .arg(channels)
                                                     .arg(blue_first ? "bgr" : "rgb")
                                                     .arg(small ? "small" : "fast")
                                                     .arg(padding)))
                            << channels << blue_first << small << padding;
    }
    void round_trip()
    {
        QFETCH(int, channels);
        QFETCH(bool, blue_first);
        QFETCH(bool, small);
        QFETCH(int, padding);
        const int width = 7;
        const int height = 5;
        // E.g. 3 channels with padding gives 7 × 3 + 15 = 36 bytes per row for 21 bytes of pixels.
        const int stride = width * channels + padding;
        // The fill 0xee survives only in the padding, because the loop below writes just the first
        // width × channels bytes of each row. An encoder that read padding as pixels would fail
        // the comparison.
        std::vector<uint8_t> pixels(std::size_t(stride) * height, 0xee);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * channels; ++x)
                pixels[std::size_t(y * stride + x)] = uint8_t(x * 11 + y * 37);
        const png::channel_order order = blue_first ? png::channel_order::bgr : png::channel_order::rgb;
        std::vector<uint8_t> encoded;
        QVERIFY(png::encode_to_memory(encoded, pixels.data(), width, height, channels, stride, order,
                                      small ? png::compression::small : png::compression::fast));
        std::vector<uint8_t> decoded;
        int decoded_width = 0;
        int decoded_height = 0;
        // The decoded buffer has four bytes per pixel and rows of exactly width × 4 bytes (see the
        // index below), whatever the input's channel count or stride.
        QVERIFY(png::decode_from_memory(encoded.data(), encoded.size(), decoded, decoded_width, decoded_height, order));
        QCOMPARE(decoded_width, width);
        QCOMPARE(decoded_height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* in = &pixels[std::size_t(y * stride + x * channels)];
                const uint8_t* out = &decoded[std::size_t((y * width + x) * 4)];
                // The three colour bytes must come back in the same order, since encoding and
                // decoding use the same channel_order.
                QCOMPARE(std::memcmp(in, out, 3), 0);
                // Three-channel input has no alpha and must decode as opaque 255.
                QCOMPARE(int(out[3]), channels == 4 ? int(in[3]) : 255);
            }
    }

    void smaller_mode_is_not_larger()
    {
        // 256 × 256 × 4 = 262144 bytes. All four bytes of a pixel hold ((i / 4) % 256) / 8, so
        // values run 0 to 31 in steps of eight pixels, a gradient that compresses well.
        std::vector<uint8_t> pixels(256 * 256 * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t((i / 4) % 256 / 8);
        std::vector<uint8_t> fast, small;
        // A stride of 0 is accepted for rows with no padding; the refusal table below accepts it
        // too.
        QVERIFY(png::encode_to_memory(fast, pixels.data(), 256, 256, 4, 0, png::channel_order::bgr,
                                      png::compression::fast));
        QVERIFY(png::encode_to_memory(small, pixels.data(), 256, 256, 4, 0, png::channel_order::bgr,
                                      png::compression::small));
        // Equal sizes pass; only a larger small-mode result fails.
        QVERIFY(small.size() <= fast.size());
    }

    void other_programs_see_true_colours()
    {
        // Blue-first memory (a 4-byte storage): B, G, R, A.
        const uint8_t bgra[8] = {0, 0, 255, 255, 255, 0, 0, 255};
        std::vector<uint8_t> encoded;
        // The bytes are B, G, R, A, so pixel 0 has R = 255 and pixel 1 has B = 255. QImage, an
        // independent decoder, must see red then blue.
        QVERIFY(png::encode_to_memory(encoded, bgra, 2, 1, 4, 0, png::channel_order::bgr, png::compression::fast));
        QImage seen = QImage::fromData(encoded.data(), int(encoded.size()), "PNG");
        QCOMPARE(seen.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(seen.pixel(1, 0), qRgb(0, 0, 255));
        // Red-first memory (image_simple<3>): R, G, B.
        const uint8_t rgb[6] = {255, 0, 0, 0, 0, 255};
        QVERIFY(png::encode_to_memory(encoded, rgb, 2, 1, 3, 0, png::channel_order::rgb, png::compression::small));
        seen = QImage::fromData(encoded.data(), int(encoded.size()), "PNG");
        QCOMPARE(seen.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(seen.pixel(1, 0), qRgb(0, 0, 255));
    }

    // Each row must be refused: 1, 2 or 8 channels; zero width; a stride of 12, below the 4 × 4 =
    // 16-byte row; and a stride of 13 with 3 channels. The last is refused even though it exceeds
    // the 12-byte row, and 13 is no whole number of 3-byte pixels.
    void refuses_what_it_cannot_encode_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("stride");
        QTest::newRow("one channel") << 1 << 4 << 0;
        QTest::newRow("two channels") << 2 << 4 << 0;
        QTest::newRow("eight channels") << 8 << 4 << 0;
        QTest::newRow("no width") << 4 << 0 << 0;
        QTest::newRow("stride shorter than a row") << 4 << 4 << 12;
        QTest::newRow("stride between pixels") << 3 << 4 << 13;
    }
    void refuses_what_it_cannot_encode()
    {
        QFETCH(int, channels);
        QFETCH(int, width);
        QFETCH(int, stride);
        // 256 bytes cover the largest row set here: 8 channels × 4 pixels × 2 rows = 64 bytes.
        std::vector<uint8_t> pixels(256, 0);
        std::vector<uint8_t> encoded;
        QVERIFY(!png::encode_to_memory(encoded, pixels.data(), width, 2, channels, stride, png::channel_order::rgb,
                                       png::compression::fast));
        // A refusal must leave the output buffer empty.
        QVERIFY(encoded.empty());
    }

    void writes_files()
    {
        QTemporaryDir dir;
        const uint8_t bgra[4] = {10, 20, 30, 255};
        QVERIFY(png::encode_to_file(dir.filePath("one.png"), bgra, 1, 1, 4, 0, png::channel_order::bgr,
                                    png::compression::fast));
        // The stored bytes are B, G, R = 10, 20, 30, so the file must read as R = 30, G = 20, B =
        // 10.
        QCOMPARE(QImage(dir.filePath("one.png")).pixel(0, 0), qRgb(30, 20, 10));
        // Writing into a directory that does not exist must return false.
        QVERIFY(!png::encode_to_file(dir.filePath("missing/one.png"), bgra, 1, 1, 4, 0, png::channel_order::bgr,
                                     png::compression::fast));
    }

    void undecodable_data_gives_nothing()
    {
        // The pre-filled buffer and the sizes of 7 show that a failure resets all three outputs.
        std::vector<uint8_t> decoded{1, 2, 3};
        int width = 7;
        int height = 7;
        // The 18 bytes are the eight-byte PNG signature followed by ten bytes that form no valid
        // chunk.
        const QByteArray noise("\x89PNG\r\n\x1a\nnot really", 18);
        QVERIFY(!png::decode_from_memory(noise.constData(), std::size_t(noise.size()), decoded, width, height,
                                         png::channel_order::rgb));
        QCOMPARE(width, 0);
        QCOMPARE(height, 0);
        QVERIFY(decoded.empty());
        // A null pointer with zero length must fail as well.
        QVERIFY(!png::decode_from_memory(nullptr, 0, decoded, width, height, png::channel_order::rgb));
    }

    // A stream cut inside its image data fails, but its header has been read:
    // the size is the header's, and no pixels come out.
    void cut_png_keeps_the_header_size()
    {
        // The image is 40 × 30 so that its size differs from the 2 × 2 source.
        const QByteArray whole = qt_png(colour_square().scaled(40, 30));
        const int image_data = whole.indexOf("IDAT");
        QVERIFY(image_data > 0);
        // indexOf finds the chunk type "IDAT". Keeping 12 more bytes keeps the four type bytes
        // plus 8 bytes of compressed data, so the stream ends inside its image data.
        const QByteArray cut = whole.left(image_data + 12);
        std::vector<uint8_t> decoded{1, 2, 3};
        int width = 0;
        int height = 0;
        QVERIFY(!png::decode_from_memory(cut.constData(), std::size_t(cut.size()), decoded, width, height,
                                         png::channel_order::bgr));
        // Unlike noise or a forged header, a cut stream reports the header's 40 × 30 even though
        // decoding fails.
        QCOMPARE(width, 40);
        QCOMPARE(height, 30);
        QVERIFY(decoded.empty());

        // The unified image keeps that header size after a failed load, in each of the three
        // storages.
        ost::image_unified<ost::image_crossbreed> crossbreed;
        QVERIFY(!crossbreed.load_png_from_memory(as_array(cut)));
        QCOMPARE(crossbreed.size(), QSize(40, 30));
        ost::image_unified<ost::image_freeimage> freeimage;
        QVERIFY(!freeimage.load_png_from_memory(as_array(cut)));
        QCOMPARE(freeimage.size(), QSize(40, 30));
        ost::image_unified<ost::image_simple<3, unsigned char>> three;
        QVERIFY(!three.load_png_from_memory(as_array(cut)));
        QCOMPARE(three.size(), QSize(40, 30));
    }

    // A header that declares more than 2^28 pixels is refused before anything
    // is allocated for it: a few forged bytes cost no gigabytes.
    void forged_huge_header_is_refused_data()
    {
        // The limit is 2^28 = 268435456 pixels. 30000 × 30000 = 9 × 10^8. 16384 × 16385 = 2^28 +
        // 16384, exactly one row too many. 10^6 × 10^6 = 10^12 does not fit in 32 bits.
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::newRow("30000 x 30000") << quint32(30000) << quint32(30000);
        QTest::newRow("one row above the limit") << quint32(16384) << quint32(16385);
        QTest::newRow("one million square") << quint32(1000000) << quint32(1000000);
    }
    void forged_huge_header_is_refused()
    {
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        // The forged header is put on a real 2 × 2 PNG, so only the declared size is large.
        const QByteArray forged = png_with_header(qt_png(colour_square()), width, height);
        std::vector<uint8_t> decoded;
        int decoded_width = 7;
        int decoded_height = 7;
        QVERIFY(!png::decode_from_memory(forged.constData(), std::size_t(forged.size()), decoded, decoded_width,
                                         decoded_height, png::channel_order::rgb));
        QCOMPARE(decoded_width, 0);
        QCOMPARE(decoded_height, 0);
        // A capacity of 0 shows the vector never reserved memory for the declared size.
        QCOMPARE(decoded.capacity(), std::size_t(0)); // nothing was allocated for it
        // The image starts at 3 × 3 and must be null after the refusal. A cut stream, by contrast,
        // keeps its header size.
        ost::image_unified<ost::image_crossbreed> crossbreed(3, 3, true);
        QVERIFY(!crossbreed.load_png_from_memory(as_array(forged)));
        QVERIFY(crossbreed.isNull());
    }

    void corrupt_png_fails_cleanly()
    {
        const QByteArray good = qt_png(colour_square().scaled(40, 30));
        QList<QByteArray> damaged;
        // Cut points: 1 byte; 8, only the signature; 16, up to the IHDR type; 33, the end of IHDR
        // (8 + 4 + 4 + 13 + 4); 50; half the file; and all but the last byte.
        for (int cut : {1, 8, 16, 33, 50, good.size() / 2, good.size() - 1})
            damaged << good.left(cut);
        quint32 seed = 99;
        for (int round = 0; round < 30; ++round) {
            QByteArray scrambled = good;
            for (int i = 0; i < 4; ++i) {
                // A linear congruential step that wraps modulo 2^32. The fixed seed 99 produces
                // the same 30 damaged copies on every run.
                seed = seed * 1664525u + 1013904223u;
                // Bits from 8 upward pick the position and the top byte becomes the new value;
                // each copy gets four such writes.
                scrambled[int((seed >> 8) % quint32(scrambled.size()))] = char(seed >> 24);
            }
            damaged << scrambled;
        }
        for (const QByteArray& bytes : damaged) {
            ost::image_unified<ost::image_freeimage> image;
            // A damaged copy may still load, and if it does it must report the true 40 × 30.
            if (image.load_png_from_memory(as_array(bytes)))
                QCOMPARE(image.size(), QSize(40, 30));
            ost::image_unified<ost::image_simple<3, unsigned char>> three;
            // Results are ignored here: these calls only have to return on every damaged input.
            three.load_png_from_memory(as_array(bytes));
            png::read_icc_profile(bytes.constData(), std::size_t(bytes.size()));
        }
    }

    void png_from_memory_lands_in_storage_order()
    {
        const QByteArray bytes = qt_png(colour_square());

        ost::image_unified<ost::image_crossbreed> crossbreed;
        QVERIFY(crossbreed.load_png_from_memory(as_array(bytes)));
        // The crossbreed hands back QRgb values in Qt's ARGB form.
        QCOMPARE(crossbreed.pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(crossbreed.pixel(0, 1), qRgba(0, 0, 255, 255));
        QCOMPARE(qAlpha(crossbreed.pixel(1, 1)), 128);

        ost::image_unified<ost::image_freeimage> freeimage;
        QVERIFY(freeimage.load_png_from_memory(as_array(bytes)));
        // 0xffff0000 is opaque red in the argb field.
        QCOMPARE(freeimage.get(0, 0).argb, 0xffff0000u);
        QCOMPARE(freeimage.get(0, 1).argb, 0xff0000ffu);

        ost::image_unified<ost::image_simple<4, unsigned char>> four;
        QVERIFY(four.load_png_from_memory(as_array(bytes)));
        // The first four bytes of the four-byte storage read as the same 32-bit value as opaque
        // red.
        QCOMPARE(ost::load_u32(four.data), 0xffff0000u);

        ost::image_unified<ost::image_simple<3, unsigned char>> three;
        QVERIFY(three.load_png_from_memory(as_array(bytes)));
        const unsigned char red_then_green[6] = {255, 0, 0, 0, 255, 0};
        // The three-byte storage holds R, G, B, so the first row is red then green.
        QCOMPARE(std::memcmp(three.data, red_then_green, 6), 0);

        ost::image_unified<ost::image_simple<1, unsigned char>> one;
        QVERIFY(one.load_png_from_memory(as_array(bytes)));
        // The one-byte storage holds one value per pixel, four in all for 2 × 2.
        QCOMPARE(one.count, std::size_t(4));
        QCOMPARE(int(one.data[0]), 85);
    }

    void encoded_png_shows_true_colours_and_decodes_back()
    {
        ost::image_unified<ost::image_crossbreed> crossbreed;
        crossbreed = colour_square();
        // encode_png works on the colour_square just assigned; an empty result would mean failure.
        const ost::array<char> encoded = crossbreed.encode_png();
        QVERIFY(!encoded.empty());
        const QImage seen = QImage::fromData(reinterpret_cast<const uchar*>(encoded.data), int(encoded.size), "PNG");
        QCOMPARE(seen.pixel(0, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(seen.pixel(1, 0), qRgba(0, 255, 0, 255));

        ost::image_unified<ost::image_freeimage> again;
        // The codec's own output must load back through the unified image, with blue at (0, 1).
        QVERIFY(again.load_png_from_memory(encoded));
        QCOMPARE(again.get(0, 1).argb, 0xff0000ffu);

        ost::image_unified<ost::image_simple<3, unsigned char>> three(2, 1, true);
        // Only the first byte is set. The storage is R first, so another program sees red at (0,
        // 0).
        three.data[0] = 255; // red in an R, G, B storage
        const ost::array<char> encoded_three = three.encode_png();
        const QImage seen_three =
            QImage::fromData(reinterpret_cast<const uchar*>(encoded_three.data), int(encoded_three.size), "PNG");
        QCOMPARE(seen_three.pixel(0, 0), qRgb(255, 0, 0));

        // One byte per pixel and empty images give nothing.
        ost::image_unified<ost::image_simple<1, unsigned char>> grey(2, 2, true);
        // One-byte storage is not encoded, matching the codec's refusal of one channel.
        QVERIFY(grey.encode_png().empty());
        ost::image_unified<ost::image_crossbreed> empty;
        QVERIFY(empty.encode_png().empty());
    }

    void empty_or_unreadable_png_data()
    {
        ost::image_unified<ost::image_freeimage> image(3, 3, true);
        // Empty input fails and leaves the existing 3 × 3 image untouched.
        QVERIFY(!image.load_png_from_memory(ost::array<char>()));
        QCOMPARE(image.width(), 3); // empty data changes nothing
        const QByteArray noise("no png here");
        // Unreadable bytes fail and reset the image to 0 × 0, unlike empty input.
        QVERIFY(!image.load_png_from_memory(as_array(noise)));
        QCOMPARE(image.width(), 0);
        QCOMPARE(image.height(), 0);

        ost::image_unified<ost::image_crossbreed> crossbreed(2, 2, true);
        QVERIFY(!crossbreed.load_png_from_memory(as_array(noise)));
        // For the crossbreed, the same failure leaves a null image.
        QVERIFY(crossbreed.isNull());
    }
};

QTEST_MAIN(tst_image_freeimage_png)
#include "tst_image_freeimage_png.moc"
