// Drawing (polygons, hard and wide lines, polylines) and the stack blur.

// Local
#include "image_ops_test_helpers.h"
#include "ost/freeimage/image_unified_freeimage.h"

// Qt
#include <QtTest>

// STL
#include <limits>
#include <random>

namespace
{
// Every byte starts at 0: painted counts any non-zero first byte as drawn.
grey_image blank(int w, int h)
{
    return grey_image(w, h, true);
}

// Only byte 0 of each pixel is looked at, which is the whole pixel of a grey_image.
QSet<QPair<int, int>> painted(const grey_image& image)
{
    QSet<QPair<int, int>> points;
    const QSize size = image.size();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (pixel_bytes(image, x, y)[0] != 0)
                points.insert({x, y});
    return points;
}

// The stack blur by its definition: a triangle of weights r + 1 - |i| over
// clamped positions, divided by (r + 1)², rows first, then columns.
std::vector<std::vector<unsigned char>> reference_blur(const bgra_image& image, long long r)
{
    const int w = image.size().width();
    const int h = image.size().height();
    // index_of maps a line number and a position along it to an index in the flat row-by-row pixel
    // list; in.size() / length is the number of such lines.
    auto pass = [r](const std::vector<std::vector<unsigned char>>& in, int length, auto index_of) {
        std::vector<std::vector<unsigned char>> out = in;
        // The weights r + 1 - |i| for i from -r to r add up to (r + 1)², e.g. 1 + 2 + 1 = 4 for r
        // = 1. Unsigned 64-bit because r reaches 100,000: the divisor is then about 10^10 and the
        // sum up to 255 times that, both past int.
        const unsigned long long divsum = (unsigned long long)(r + 1) * (unsigned long long)(r + 1);
        for (int line = 0; line < int(in.size()) / length; ++line)
            for (int x = 0; x < length; ++x)
                for (int k = 0; k < 4; ++k) {
                    unsigned long long sum = 0;
                    for (long long i = -r; i <= r; ++i) {
                        // Positions past either end take the edge pixel, so a radius larger than
                        // the line just repeats the edges.
                        const long long at = std::min<long long>(std::max<long long>(x + i, 0), length - 1);
                        sum += (unsigned long long)(r + 1 - (i < 0 ? -i : i)) *
                            in[index_of(line, int(at))][std::size_t(k)];
                    }
                    // Integer division truncates, which the blur under test must match byte for
                    // byte.
                    out[index_of(line, x)][std::size_t(k)] = static_cast<unsigned char>(sum / divsum);
                }
        return out;
    };
    // Row pass: line is y, so pixel (x, y) sits at y * w + x.
    auto rows = pass(all_pixels(image), w, [w](int line, int x) { return std::size_t(line) * w + x; });
    // Column pass on the row result: there are w lines of length h, each a column x, indexed y * w
    // + line.
    return pass(rows, h, [w](int line, int y) { return std::size_t(y) * w + line; });
}
}

class tst_image_ops_draw : public QObject
{
    Q_OBJECT

private slots:
    void fill_polygon_spans_data();
    void fill_polygon_spans();
    void fill_polygon_alpha_only();
    void hard_line_follows_bresenham_and_clips();
    void wide_lines();
    void drawing_refuses_other_bitmap_depths();

    void blur_leaves_what_it_must();
    void blur_single_pixel();
    void blur_matches_its_definition_data();
    void blur_matches_its_definition();
    void blur_refuses_other_pixel_sizes();
};

// count is the number of pixels the fill reports; filled is the rectangle that must hold 9
// afterwards while every other pixel stays 0.
void tst_image_ops_draw::fill_polygon_spans_data()
{
    QTest::addColumn<QVector<QPoint>>("polygon");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("filled");
    // Columns 1 to 3 and rows 2 to 4: the right edge at x = 4 and the top row y = 1 are left out,
    // the bottom row y = 4 is filled, 3 × 3 = 9 pixels.
    QTest::newRow("square") << QVector<QPoint>{{1, 1}, {4, 1}, {4, 4}, {1, 4}} << 9
                            << QRect(QPoint(1, 2), QPoint(3, 4));
    QTest::newRow("beyond the image") << QVector<QPoint>{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}} << 36
                                      << QRect(0, 0, 6, 6);
    // A single point has no area and fills nothing.
    QTest::newRow("one point") << QVector<QPoint>{{2, 2}} << 0 << QRect();
    // The square starts at x = 10, past the 6-pixel-wide image.
    QTest::newRow("outside") << QVector<QPoint>{{10, 1}, {14, 1}, {14, 4}, {10, 4}} << 0 << QRect();
    // Corners at the ends of int: differences of coordinates pass int.
    const int lowest = std::numeric_limits<int>::min();
    const int highest = std::numeric_limits<int>::max();
    QTest::newRow("the whole int plane") << QVector<QPoint>{{lowest, lowest},
                                                            {highest, lowest},
                                                            {highest, highest},
                                                            {lowest, highest}}
                                         << 36 << QRect(0, 0, 6, 6);
    // The slanted edge crosses row 3 at x = -0.5 and row 4 at x = 715,827,882.
    QTest::newRow("edge from the far left to the far right")
        << QVector<QPoint>{{lowest, 0}, {highest, 6}, {lowest, 6}} << 12 << QRect(0, 4, 6, 2);
    // The two long edges run from the middle of the top of the int range to both far corners, so
    // every image row lies well inside the triangle and all 36 pixels fill.
    QTest::newRow("apex far above, base far below")
        << QVector<QPoint>{{3, lowest}, {highest, highest}, {lowest, highest}} << 36 << QRect(0, 0, 6, 6);
}

void tst_image_ops_draw::fill_polygon_spans()
{
    QFETCH(QVector<QPoint>, polygon);
    QFETCH(int, count);
    QFETCH(QRect, filled);
    grey_image image = blank(6, 6);
    // The grey run checks both the count and each pixel value.
    QCOMPARE(image.fill_polygon(std::vector<QPoint>(polygon.begin(), polygon.end()), {{9}}), count);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(int(pixel_bytes(image, x, y)[0]), filled.contains(x, y) ? 9 : 0);

    // The RGB run checks only that a 3-byte pixel gives the same count.
    rgb_image rgb(6, 6, true);
    QCOMPARE(rgb.fill_polygon(std::vector<QPoint>(polygon.begin(), polygon.end()), {{1, 2, 3}}), count);
}

void tst_image_ops_draw::fill_polygon_alpha_only()
{
    cross_image image(4, 4, true); // 0xff000000
    const std::vector<QPoint> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // With the last argument true only the alpha byte is written: the square gives rows 1 to 3 of
    // all four columns, 12 pixels, whose colour bytes stay 0 although the colour is white.
    QCOMPARE(image.fill_polygon(square, ost::pixel_argb(0x40ffffffu), true), 12);
    QCOMPARE(pixel_bytes(image, 2, 2), (std::vector<unsigned char>{0, 0, 0, 0x40}));
    // Row 0 is outside the fill, so its alpha stays 0xff.
    QCOMPARE(pixel_bytes(image, 2, 0), (std::vector<unsigned char>{0, 0, 0, 0xff}));
}

void tst_image_ops_draw::hard_line_follows_bresenham_and_clips()
{
    grey_image image = blank(6, 4);
    // The step from row 0 to row 1 happens halfway along: two pixels on each row.
    image.draw_line(0, 0, 3, 1, {{1}});
    QCOMPARE(painted(image), (QSet<QPair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));

    grey_image outside = blank(6, 4);
    // Both lines lie wholly outside the 6 × 4 image; clipping must draw nothing.
    outside.draw_line(-10, -3, -1, -8, {{1}});
    outside.draw_line(7, 0, 20, 3, {{1}});
    QVERIFY(painted(outside).isEmpty());

    grey_image crossing = blank(6, 4);
    // A line across row 2 from x = -3 to 10 is clipped to the six pixels of the row.
    crossing.draw_line(-3, 2, 10, 2, {{1}});
    QCOMPARE(painted(crossing).size(), 6);

    free_image bitmap{image_freeimage(5, 5)};
    bitmap.draw_line(0, 4, 4, 0, ost::pixel_argb(0xff00ff00u));
    // Green 0xff00ff00 lands in memory as blue, green, red, alpha bytes 0, 0xff, 0, 0xff at the
    // middle of the anti-diagonal.
    QCOMPARE(pixel_bytes(bitmap, 2, 2), (std::vector<unsigned char>{0, 0xff, 0, 0xff}));
}

void tst_image_ops_draw::wide_lines()
{
    // Width 1 or less is the hard line alone.
    grey_image thin = blank(12, 12);
    thin.draw_line(1, 2, 9, 7, {{200}}, 0.5f, 0.5f, 0, 0, -1.0f, -1.0f);
    grey_image hard = blank(12, 12);
    hard.draw_line(1, 2, 9, 7, {{200}});
    QCOMPARE(all_pixels(thin), all_pixels(hard));

    // Width 2: soft edges beside a full centre line.
    grey_image soft = blank(12, 12);
    soft.draw_line(1, 5, 10, 5, {{200}}, 2.0f, 0.2f, 0, 0, -1.0f, -1.0f);
    QCOMPARE(int(pixel_bytes(soft, 5, 5)[0]), 200);
    QCOMPARE(int(pixel_bytes(soft, 5, 6)[0]), 125); // distance 1: coverage 640 of 1024
    QCOMPARE(int(pixel_bytes(soft, 5, 7)[0]), 0);
    QCOMPARE(int(pixel_bytes(soft, 5, 11)[0]), 0);

    // Longer than 46,340 pixels, where the squared length passes int: the
    // same soft edges along the whole line.
    grey_image tall = blank(3, 46401);
    tall.draw_line(1, 0, 1, 46400, {{200}}, 2.0f, 0.2f, 0, 0, -1.0f, -1.0f);
    for (int y : {1, 23200, 46399}) {
        // Points away from both ends are checked, so the result does not depend on how the line's
        // ends are finished.
        QCOMPARE(int(pixel_bytes(tall, 1, y)[0]), 200);
        QCOMPARE(int(pixel_bytes(tall, 0, y)[0]), 125);
        QCOMPARE(int(pixel_bytes(tall, 2, y)[0]), 125);
    }

    // A colour of alpha 0 only erases opacity, in proportion to coverage.
    bgra_image opaque(12, 12, false);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            set_pixel_bytes(opaque, x, y, {10, 20, 30, 255});
    opaque.draw_line(1, 5, 10, 5, {{0, 0, 0, 0}}, 5.0f, 0.5f, 0, 0, -1.0f, -1.0f);
    QCOMPARE(int(pixel_bytes(opaque, 5, 5)[3]), 0);
    // At distance 4 the coverage is 410 of 1024, so 255 falls to (1024 - 410) * 255 / 1024 = 152.
    QCOMPARE(int(pixel_bytes(opaque, 5, 9)[3]), (1024 - 410) * 255 / 1024);
    // The colour bytes of every pixel, covered or not, must still be 10, 20, 30.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const auto p = pixel_bytes(opaque, x, y);
            QCOMPARE(std::vector<unsigned char>(p.begin(), p.begin() + 3), (std::vector<unsigned char>{10, 20, 30}));
        }

    // A closed polyline of two points draws the segment there and back.
    grey_image twice = blank(12, 12);
    twice.draw_polyline({{2, 3}, {9, 8}}, {{100}}, 3.0f, 0.3f, true);
    grey_image by_hand = blank(12, 12);
    by_hand.draw_line(2, 3, 9, 8, {{100}}, 3.0f, 0.3f, 0, 0, -1.0f, -1.0f);
    by_hand.draw_line(9, 8, 2, 3, {{100}}, 3.0f, 0.3f, 0, 0, -1.0f, -1.0f);
    QCOMPARE(all_pixels(twice), all_pixels(by_hand));

    // Huge widths stay inside the image.
    grey_image huge = blank(5, 5);
    // No values are compared here: the case checks only that these calls return.
    huge.draw_line(0, 0, 4, 4, {{7}}, 1e20f, 0.0f, 3, 1, -1.0f, -1.0f);
    huge.draw_polyline({{-100, 2}, {200, 3}, {2, -50}}, {{7}}, 40.0f, 0.9f, true);
}

void tst_image_ops_draw::drawing_refuses_other_bitmap_depths()
{
    // The QFAIL text and the bpp_==4 check show this bitmap does not have 4 bytes per pixel, which
    // the drawing calls require.
    free_image grey{image_freeimage(5, 3, 0)};
    try {
        grey.draw_line(0, 0, 4, 2, ost::pixel_argb(0xffffffffu));
        QFAIL("an 8-bit bitmap was drawn into");
    } catch (const std::string& text) {
        // The thrown std::string carries the text of the check that failed.
        QVERIFY(QString::fromStdString(text).contains(QStringLiteral("bpp_==4")));
    }
    QVERIFY_EXCEPTION_THROWN(grey.fill_polygon({{0, 0}, {5, 0}, {5, 3}}, ost::pixel_argb(0u), false), std::string);
    QVERIFY_EXCEPTION_THROWN(grey.draw_polyline({{0, 0}, {5, 3}}, ost::pixel_argb(0u), 3.0f, 0.5f, false), std::string);
    // After all three refusals every pixel still reads 0: nothing was written before the throw.
    for (const auto& pixel : all_pixels(grey))
        QCOMPARE(int(pixel[0]), 0);
}

void tst_image_ops_draw::blur_leaves_what_it_must()
{
    const auto source = random_image<bgra_image>(7, 5, 1);
    // A radius of 0 or below leaves every byte as it was.
    for (int radius : {0, -3}) {
        auto image = source;
        image.blur(radius);
        QCOMPARE(all_pixels(image), all_pixels(source));
    }
    for (int radius : {1, 5, 50, 100000}) {
        cross_image flat(9, 6, false);
        // 0x80402010 is stored as bytes 0x10, 0x20, 0x40, 0x80. Weights that add up to the divisor
        // turn a flat image into the same flat image at any radius.
        flat.fill(0x80402010u);
        flat.blur(radius);
        for (const auto& pixel : all_pixels(flat))
            QCOMPARE(pixel, (std::vector<unsigned char>{0x10, 0x20, 0x40, 0x80}));
        // In a 1 × 1 image every clamped position is the one pixel, so its sum is value × (r + 1)²
        // and the division gives the value back.
        auto dot = random_image<bgra_image>(1, 1, 4);
        const auto before = all_pixels(dot);
        dot.blur(radius);
        QCOMPARE(all_pixels(dot), before);
    }
}

void tst_image_ops_draw::blur_single_pixel()
{
    bgra_image image(9, 9, false);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            set_pixel_bytes(image, x, y, {0, 0, 0, 0});
    set_pixel_bytes(image, 4, 4, {255, 255, 255, 255});
    image.blur(1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int distance = std::abs(x - 4) + std::abs(y - 4);
            const bool diagonal = std::abs(x - 4) == 1 && std::abs(y - 4) == 1;
            // With r = 1 each pass weighs 1, 2, 1 over 4. Centre: 255 × 2 / 4 = 127, then 127 × 2
            // / 4 = 63. Straight neighbour: 255 / 4 = 63 then 63 × 2 / 4 = 31, or 127 then 127 / 4
            // = 31. Diagonal: 63 / 4 = 15.
            const int expected = distance == 0 ? 63 : (distance == 1 ? 31 : (diagonal ? 15 : 0));
            QCOMPARE(pixel_bytes(image, x, y), std::vector<unsigned char>(4, static_cast<unsigned char>(expected)));
        }
}

void tst_image_ops_draw::blur_matches_its_definition_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("radius");
    QTest::newRow("small radius") << 13 << 7 << 2;
    QTest::newRow("radius as wide as the image") << 10 << 10 << 10;
    QTest::newRow("radius beyond the image") << 10 << 10 << 50;
    QTest::newRow("one row") << 17 << 1 << 4;
    // With radius 100,000 the divisor (r + 1)² passes int, and the radius is far beyond the 4 × 3
    // image.
    QTest::newRow("huge radius") << 4 << 3 << 100000;
}

void tst_image_ops_draw::blur_matches_its_definition()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, radius);
    // The seed is the radius, so the bitmap below can be filled with the same random bytes.
    auto image = random_image<bgra_image>(width, height, unsigned(radius));
    const auto expected = reference_blur(image, radius);
    image.blur(radius);
    QCOMPARE(all_pixels(image), expected);

    // The same pixels are copied into a FreeImage bitmap, one pixel at a time from an image built
    // again from the same seed, and must blur to the same bytes.
    auto bitmap = free_image{image_freeimage(width, height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel_bytes(bitmap, x, y, pixel_bytes(random_image<bgra_image>(width, height, unsigned(radius)), x, y));
    bitmap.blur(radius);
    QCOMPARE(all_pixels(bitmap), expected);
}

void tst_image_ops_draw::blur_refuses_other_pixel_sizes()
{
    grey_image grey(4, 4, true);
    // Only 4-byte pixels are blurred; others raise ost::exception, where drawing throws
    // std::string.
    QVERIFY_EXCEPTION_THROWN(grey.blur(2), ost::exception);
    free_image bitmap{image_freeimage(5, 3, 7)};
    QVERIFY_EXCEPTION_THROWN(bitmap.blur(2), ost::exception);
    // The refused blur must leave every byte at the 7 the bitmap was built with.
    for (const auto& pixel : all_pixels(bitmap))
        QCOMPARE(int(pixel[0]), 7);
}

QTEST_MAIN(tst_image_ops_draw)
#include "tst_image_ops_draw.moc"
