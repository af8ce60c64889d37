// Colour model conversions, natural order, line clipping, format guessing,
// tinting and the camera-raw patterns.

// Local
#include "ost/freeimage/camera_raw_patterns.h"
#include "ost/freeimage/colour_conversions.h"
#include "ost/freeimage/image_helpers.h"

// Qt
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class tst_colour_conversions : public QObject
{
    Q_OBJECT

private slots:
    void hsl_to_rgb_data()
    {
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("lightness");
        QTest::addColumn<QVector<int>>("rgb8");
        QTest::addColumn<QVector<int>>("rgb16");
        // Hue is in thousandths of a degree (0 to 360000), and saturation and lightness are in
        // thousandths of a percent (0 to 100000).
        QTest::newRow("red") << 0 << 100000 << 50000 << QVector<int>{255, 0, 0} << QVector<int>{65535, 0, 0};
        QTest::newRow("green") << 120000 << 100000 << 50000 << QVector<int>{0, 255, 0} << QVector<int>{0, 65535, 0};
        QTest::newRow("blue") << 240000 << 100000 << 50000 << QVector<int>{0, 0, 255} << QVector<int>{0, 0, 65535};
        // Grey rounds half up: 255 × 0.5 = 127.5 gives 128, and 65535 × 0.5 = 32767.5 gives 32768.
        QTest::newRow("grey") << 77000 << 0 << 50000 << QVector<int>{128, 128, 128}
                              << QVector<int>{32768, 32768, 32768};
        QTest::newRow("white") << 5000 << 100000 << 100000 << QVector<int>{255, 255, 255}
                               << QVector<int>{65535, 65535, 65535};
        // -60000 wraps to 300000, which gives magenta.
        QTest::newRow("negative hue wraps")
            << -60000 << 100000 << 50000 << QVector<int>{255, 0, 255} << QVector<int>{65535, 0, 65535};
        // Saturation 250000 is clamped, and lightness -4 clamps to 0, so the result is black
        // whatever the saturation.
        QTest::newRow("clamped inputs") << 0 << 250000 << -4 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0};
        // 60000 sits exactly on the boundary between two hue sectors; both red and green must come
        // out full.
        QTest::newRow("yellow edge") << 60000 << 100000 << 50000 << QVector<int>{255, 255, 0}
                                     << QVector<int>{65535, 65535, 0};
    }
    void hsl_to_rgb()
    {
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(int, lightness);
        QFETCH(QVector<int>, rgb8);
        QFETCH(QVector<int>, rgb16);
        unsigned char r8, g8, b8;
        // The same inputs go through the unsigned char and int overloads of hsl_to_rgb_8, then
        // hsl_to_rgb_16, hsl_to_rgb16 and the float overload. All must agree.
        ost::hsl_to_rgb_8(hue, saturation, lightness, r8, g8, b8);
        QCOMPARE((QVector<int>{r8, g8, b8}), rgb8);
        int ri, gi, bi;
        ost::hsl_to_rgb_8(hue, saturation, lightness, ri, gi, bi);
        QCOMPARE((QVector<int>{ri, gi, bi}), rgb8);
        uint16_t r16, g16, b16;
        ost::hsl_to_rgb_16(hue, saturation, lightness, r16, g16, b16);
        QCOMPARE((QVector<int>{r16, g16, b16}), rgb16);
        ost::hsl_to_rgb16(hue, saturation, lightness, r16, g16, b16);
        QCOMPARE((QVector<int>{r16, g16, b16}), rgb16);
        float rf, gf, bf;
        ost::hsl_to_rgb_16(hue, saturation, lightness, rf, gf, bf);
        // The float results are on the 0–65535 scale; they are truncated with int() before
        // comparing with the 16-bit row.
        QCOMPARE((QVector<int>{int(rf), int(gf), int(bf)}), rgb16);
    }

    void clamped_hsl_moves_the_lightness_data()
    {
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("lightness");
        QTest::addColumn<int>("moved_saturation");
        QTest::addColumn<int>("moved_lightness");
        // The expected rows fit a lightness range of s/2 to 100000 − s/2. For s 100000 that range
        // is only 50000. For s 40000 the top is 80000, so 90000 moves down to 80000. For s 20000
        // the range is 10000 to 90000, so 40000 stays.
        QTest::newRow("dark full colour") << 100000 << 20000 << 100000 << 50000;
        QTest::newRow("light") << 40000 << 90000 << 40000 << 80000;
        // Negative saturation clamps to 0, and lightness is left as it is.
        QTest::newRow("negative saturation") << -5 << 30000 << 0 << 30000;
        QTest::newRow("allowed pair stays") << 20000 << 40000 << 20000 << 40000;
    }
    void clamped_hsl_moves_the_lightness()
    {
        QFETCH(int, saturation);
        QFETCH(int, lightness);
        QFETCH(int, moved_saturation);
        QFETCH(int, moved_lightness);
        uint16_t r, g, b, er, eg, eb;
        // The clamped result must equal the plain conversion of the already-moved pair at the same
        // hue of 200000.
        ost::hsl_to_rgb16_clamped(200000, saturation, lightness, r, g, b);
        ost::hsl_to_rgb16(200000, moved_saturation, moved_lightness, er, eg, eb);
        QCOMPARE(r, er);
        QCOMPARE(g, eg);
        QCOMPARE(b, eb);
    }

    void rgb_to_hsl()
    {
        int h, s, l;
        ost::rgb_to_hsl_8(255, 0, 0, h, s, l);
        // Pure red gives hue 360000 from the 8-bit version but 0 from the 16-bit version; the test
        // checks both values.
        QCOMPARE(h, 360000);
        QCOMPARE(s, 100000);
        QCOMPARE(l, 50000);
        ost::rgb_to_hsl_16(65535, 0, 0, h, s, l);
        QCOMPARE(h, 0);
        ost::rgb_to_hsl_8(0, 255, 0, h, s, l);
        QCOMPARE(h, 120000);
        ost::rgb_to_hsl_8(0x100 + 10, 10, 10, h, s, l); // low 8 bits only: grey
        QCOMPARE(h, 0);
        QCOMPARE(s, 0);
        ost::rgb_to_hsl_8(0, 0, 255, h, s, l);
        QCOMPARE(h, 240000);
    }

    // The corners of the 16-bit cube, where 60000 x a channel difference
    // needs more than 32 bits; each converts back to itself.
    void rgb_to_hsl_16_corners_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("lightness");
        QTest::newRow("black") << 0 << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("red") << 65535 << 0 << 0 << 0 << 100000 << 50000;
        QTest::newRow("yellow") << 65535 << 65535 << 0 << 60000 << 100000 << 50000;
        QTest::newRow("green") << 0 << 65535 << 0 << 120000 << 100000 << 50000;
        QTest::newRow("cyan") << 0 << 65535 << 65535 << 180000 << 100000 << 50000;
        QTest::newRow("blue") << 0 << 0 << 65535 << 240000 << 100000 << 50000;
        QTest::newRow("magenta") << 65535 << 0 << 65535 << 300000 << 100000 << 50000;
        QTest::newRow("white") << 65535 << 65535 << 65535 << 0 << 0 << 100000;
    }
    void rgb_to_hsl_16_corners()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(int, lightness);
        int h, s, l;
        ost::rgb_to_hsl_16(r, g, b, h, s, l);
        QCOMPARE(h, hue);
        QCOMPARE(s, saturation);
        QCOMPARE(l, lightness);
        std::uint16_t back_r, back_g, back_b;
        ost::hsl_to_rgb_16(h, s, l, back_r, back_g, back_b);
        // Each corner must convert back to exactly the original channels.
        QCOMPARE((QVector<int>{back_r, back_g, back_b}), (QVector<int>{r, g, b}));
    }

    void rgb_to_hsv()
    {
        int h, s, v;
        ost::rgb_to_hsv(255, 255, 0, h, s, v);
        // The int overload returns hue in degrees and saturation and value in percent.
        QCOMPARE(h, 60);
        QCOMPARE(s, 100);
        QCOMPARE(v, 100);
        float hf, sf, vf;
        // The float overload returns hue in degrees and saturation and value on a 0–1 scale.
        ost::rgb_to_hsv(0, 0, 255, hf, sf, vf);
        QVERIFY(qAbs(hf - 240.0f) < 0.01f);
        QCOMPARE(sf, 1.0f);
        QCOMPARE(vf, 1.0f);
    }

    void hsv_to_rgb_data()
    {
        QTest::addColumn<bool>("integer");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("v");
        QTest::addColumn<QVector<int>>("rgb");
        // Float rows take s and v from 0 to 1; int rows take them from 0 to 100.
        QTest::newRow("float red") << false << 0.0 << 1.0 << 1.0 << QVector<int>{255, 0, 0};
        QTest::newRow("float green") << false << 120.0 << 1.0 << 1.0 << QVector<int>{0, 255, 0};
        // v = 0.5 gives 128 here (255 × 0.5 = 127.5), but the grey row below with the same v gives
        // 127. Both results are checked.
        QTest::newRow("float dark blue") << false << 240.0 << 1.0 << 0.5 << QVector<int>{0, 0, 128};
        QTest::newRow("float negative hue") << false << -120.0 << 1.0 << 1.0 << QVector<int>{0, 0, 255};
        QTest::newRow("float full turn") << false << 360.0 << 1.0 << 1.0 << QVector<int>{255, 0, 0};
        QTest::newRow("float grey truncates") << false << 33.0 << 0.0 << 0.5 << QVector<int>{127, 127, 127};
        QTest::newRow("int red") << true << 0.0 << 100.0 << 100.0 << QVector<int>{255, 0, 0};
        QTest::newRow("int yellow") << true << 60.0 << 100.0 << 100.0 << QVector<int>{255, 255, 0};
        QTest::newRow("int negative hue") << true << -60.0 << 100.0 << 100.0 << QVector<int>{255, 0, 255};
        // 255 × 50 / 100 = 127.5 gives 127 for red. Halfway through the sector, green is half of
        // that, 63.
        QTest::newRow("int orange half") << true << 30.0 << 100.0 << 50.0 << QVector<int>{127, 63, 0};
        QTest::newRow("int grey") << true << 200.0 << 0.0 << 50.0 << QVector<int>{127, 127, 127};
    }
    void hsv_to_rgb()
    {
        QFETCH(bool, integer);
        QFETCH(double, h);
        QFETCH(double, s);
        QFETCH(double, v);
        QFETCH(QVector<int>, rgb);
        const ost::pixel<3, unsigned char> pixel =
            integer ? ost::hsv_to_rgb(int(h), int(s), int(v)) : ost::hsv_to_rgb(float(h), float(s), float(v));
        QCOMPARE((QVector<int>{pixel.channel[0], pixel.channel[1], pixel.channel[2]}), rgb);
        const uint32_t packed =
            integer ? ost::hsv_to_rgb32(int(h), int(s), int(v)) : ost::hsv_to_rgb32(float(h), float(s), float(v));
        // The packed form is 0x00RRGGBB, so yellow 255, 255, 0 packs to 0xFFFF00.
        QCOMPARE(packed, uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]));
    }

    void natural_order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("numbers by value") << "img2"
                                          << "img10" << true;
        QTest::newRow("reverse") << "img10"
                                 << "img2" << false;
        QTest::newRow("prefix first") << "a"
                                      << "a1" << true;
        QTest::newRow("digit before letter") << "1x"
                                             << "x" << true;
        // There is no case folding: 'B' (0x42) comes before 'a' (0x61) by code unit.
        QTest::newRow("code units") << "B"
                                    << "a" << true;
        // "a01" and "a1" compare equal, so neither is less than the other.
        QTest::newRow("leading zeros equal") << "a01"
                                             << "a1" << false;
        QTest::newRow("empty first") << ""
                                     << "a" << true;
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("non-empty vs empty") << "a"
                                            << "" << false;
        // 100000000000000000000 is about 1e20, above the 64-bit unsigned limit of about 1.8e19.
        // These rows fail if a digit run is compared by converting it to a 64-bit integer.
        QTest::newRow("long runs do not overflow") << "p99999999999999999999"
                                                   << "p100000000000000000000" << true;
        QTest::newRow("long runs reverse") << "p100000000000000000000"
                                           << "p99999999999999999999" << false;
        // Equal long runs must not end the comparison; the text after them still decides.
        QTest::newRow("long equal runs then text") << "x12345678901234567890a"
                                                   << "x12345678901234567890b" << true;
        // Other scripts' digits count by their value, not by their code unit.
        QTest::newRow("arabic-indic two before ten") << (QString("p") + QChar(0x0662)) << "p10" << true;
        // The fullwidth two has the value 2, so it sorts after "p1" even though the two strings
        // have the same length.
        QTest::newRow("fullwidth two after one") << (QString("p") + QChar(0xff12)) << "p1" << false;
    }
    void natural_order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(ost::natural_less(a, b), less);
    }

    void clipping()
    {
        // With a 4 × 9 area, x < 0 sets 1, y > 9 sets 8, x > 4 sets 2 and y < 0 sets 4.
        QCOMPARE(ost::outcode(-1, 20, 4, 9), 1 | 8);
        QCOMPARE(ost::outcode(5, -3, 4, 9), 2 | 4);
        int x0 = -10, y0 = 5, x1 = 10, y1 = 5;
        // clip_line returns false when part of the segment remains and moves the ends onto the
        // edges. Here -10..10 on row 5 is cut to 0..4, so 4 is an inclusive bound.
        QVERIFY(!ost::clip_line(x0, y0, x1, y1, 4, 9));
        QCOMPARE((QVector<int>{x0, y0, x1, y1}), (QVector<int>{0, 5, 4, 5}));
        x0 = -5, y0 = -5, x1 = -1, y1 = -1;
        // Both ends lie left of and above the area, so the segment is rejected with true.
        QVERIFY(ost::clip_line(x0, y0, x1, y1, 4, 9));
        x0 = 2, y0 = -4, x1 = 2, y1 = 20;
        QVERIFY(!ost::clip_line(x0, y0, x1, y1, 4, 9));
        QCOMPARE((QVector<int>{x0, y0, x1, y1}), (QVector<int>{2, 0, 2, 9}));
    }

    void freeimage_format_of_a_path()
    {
        QTemporaryDir dir;
        // These files do not exist, so only the extension counts; "TIF" shows the match ignores
        // case, and an unknown suffix gives -1.
        QCOMPARE(ost::freeimage_format_from_extension(dir.filePath("a.TIF")), 18);
        QCOMPARE(ost::freeimage_format_from_extension(dir.filePath("b.jpe")), 2);
        QCOMPARE(ost::freeimage_format_from_extension(dir.filePath("c.wdp")), 36);
        QCOMPARE(ost::freeimage_format_from_extension(dir.filePath("d.unknown")), -1);
        // Content wins over the name.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.filePath("png_named.jpg"), "PNG"));
        // The file is PNG data under a .jpg name, and its result differs from the 2 that the .jpe
        // name gave above.
        QCOMPARE(ost::freeimage_format_from_extension(dir.filePath("png_named.jpg")), 13);
    }

    void tint()
    {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(200, 100, 51));
        // Each channel is multiplied by the tint over 255: 200 × 255 / 255 = 200, 100 × 128 / 255
        // ≈ 50.2 gives 50, and 51 × 0 = 0.
        const QImage result = ost::tinted(image, QColor(255, 128, 0, 255));
        // An RGB32 input comes back as ARGB32.
        QCOMPARE(result.format(), QImage::Format_ARGB32);
        QCOMPARE(result.pixel(0, 0), qRgba(200, 50, 0, 255));
    }

    void camera_raw_patterns()
    {
        const QStringList& patterns = ost::camera_raw_patterns();
        // The list has 42 entries, from "*.3fr" to "*.x3f", so adding or removing a pattern
        // changes these checks.
        QCOMPARE(patterns.size(), 42);
        QCOMPARE(patterns.first(), QString("*.3fr"));
        QCOMPARE(patterns.last(), QString("*.x3f"));
        QVERIFY(patterns.contains("*.ia"));
        // is_camera_raw_suffix takes a lowercase suffix with no dot, so the caller lowercases
        // "NEF" first; an empty suffix is not raw.
        QVERIFY(ost::is_camera_raw_suffix(QFileInfo("IMG_1.NEF").suffix().toLower()));
        QVERIFY(ost::is_camera_raw_suffix("dng"));
        QVERIFY(!ost::is_camera_raw_suffix("jpg"));
        QVERIFY(!ost::is_camera_raw_suffix("tif"));
        QVERIFY(!ost::is_camera_raw_suffix(""));
    }
};

// The suite runs without a GUI application, even though it uses QImage.
QTEST_GUILESS_MAIN(tst_colour_conversions)
#include "tst_colour_conversions.moc"
