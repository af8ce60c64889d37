// fill, translated, scaled_fast, scaled_and_translated_fast and scaled_bilinear
// on every storage, with the band runner forced to 1, 3 and 8 workers.

// Local
#include "image_ops_test_helpers.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/option_registry.h"

// Qt
#include <QtTest>

// STL
#include <functional>
#include <random>

namespace
{
// A FreeImage bitmap of 1 byte per pixel (rows padded unless w is a multiple of 4).
free_image random_grey_bitmap(int w, int h, unsigned seed = 1)
{
    // The third argument of image_freeimage fills every pixel, as the uniform 77 bitmap in the
    // bilinear test shows, and randomise then overwrites that content from seed.
    free_image image{image_freeimage(w, h, 0)};
    randomise(image, seed);
    return image;
}

// Copies the first bpp bytes of the colour as they lie in memory, so the expected outside colour
// can be compared byte for byte with pixel_bytes. This relies on bpp not exceeding the size of
// pixel_type. On the byte order the fill test expects, pixel_argb(0x01020304) gives {4, 3, 2, 1}.
template <class Image>
std::vector<unsigned char> colour_bytes(const typename Image::pixel_type& colour, int bpp)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(bpp));
    std::memcpy(bytes.data(), &colour, std::size_t(bpp));
    return bytes;
}

// result(x, y) = source(x + dx, y - dy) inside, colour outside.
template <class Image>
void check_translation(const Image& source, int dx, int dy, const typename Image::pixel_type& colour)
{
    const Image result = source.translated(dx, dy, colour);
    const QSize size = source.size();
    QCOMPARE(result.size(), size);
    const std::vector<unsigned char> expected_colour = colour_bytes<Image>(colour, source.bytes_per_pixel());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Positive dx pulls content left and positive dy pushes it down. For offset (1, 0),
            // result (0, 0) must equal source (1, 0), and the last column must hold the colour.
            const int sx = x + dx;
            const int sy = y - dy;
            // Offsets of the full width or height, such as (w, 0) or (0, -h), leave every sx or sy
            // out of range, so the whole result must be the colour.
            const bool inside = sx >= 0 && sx < size.width() && sy >= 0 && sy < size.height();
            if (pixel_bytes(result, x, y) != (inside ? pixel_bytes(source, sx, sy) : expected_colour))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) for offset (%3, %4)").arg(x).arg(y).arg(dx).arg(dy)));
        }
    // Every offset used with this helper is non-zero. A moved image is expected to lose its EXIF
    // tags and format flags, unlike the zero-offset copy tested separately.
    QVERIFY(result.exif_tags.empty());
    QVERIFY(!result.is_jpeg && !result.is_tiff && !result.is_raw);
}
}

class tst_image_scaling : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. Data-driven tests get their worker count
    // from the row tag. Tests without rows have no tag, so workers() returns 0 and the option is
    // removed, leaving the default core count.
    void init()
    {
        if (workers() > 0)
            ost::option_registry::set_value("custom_core_count", workers());
        else
            ost::option_registry::remove_value("custom_core_count");
    }
    // Removing the option after every test keeps a forced count from reaching the next test or
    // row.
    void cleanup() { ost::option_registry::remove_value("custom_core_count"); }

    // Only the functions with a _data twin run under 1, 3 and 8 workers. The others run once with
    // the default count.
    void translated_moves_content_data() { workers_data(); }
    void translated_moves_content();
    void translated_by_nothing_is_a_full_copy();
    void fill_and_translated_refuse_other_bitmap_depths();

    void scaled_fast_nearest_data() { workers_data(); }
    void scaled_fast_nearest();
    void scaled_fast_of_freeimage_rounds_data() { workers_data(); }
    void scaled_fast_of_freeimage_rounds();
    void scaled_fast_of_freeimage_edge_cases();

    void window_copy_data() { workers_data(); }
    void window_copy();
    void window_copy_of_freeimage();

    void bilinear_identity_and_halving_data() { workers_data(); }
    void bilinear_identity_and_halving();
    void bilinear_upscaling();
    void bilinear_refuses_and_bounds();

private:
    static void workers_data();
    static int workers();
};

// Each tag starts with its count followed by a space, the form workers() parses back.
void tst_image_scaling::workers_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("1 worker") << 1;
    QTest::newRow("3 workers") << 3;
    QTest::newRow("8 workers") << 8;
}

int tst_image_scaling::workers()
{
    // currentDataTag is null outside data-driven tests, so it is turned into an empty array before
    // testing prefixes.
    const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
    // Matching "1 " with its space keeps a tag such as "10 ..." from reading as 1. Any unknown tag
    // gives 0.
    return tag.startsWith("1 ") ? 1 : tag.startsWith("3 ") ? 3 : tag.startsWith("8 ") ? 8 : 0;
}

void tst_image_scaling::translated_moves_content()
{
    const int w = 13, h = 11;
    // Covers single-axis shifts, mixed signs, and shifts of the whole size or beyond (w, -h, -w -
    // 5) that leave nothing of the source.
    const QVector<QPoint> offsets = {{1, 0}, {0, 1}, {-3, 2}, {5, -4}, {w, 0}, {0, -h}, {-w - 5, 0}};
    const auto grey = random_image<grey_image>(w, h);
    const auto rgb = random_image<rgb_image>(w, h);
    const auto bgra = random_image<bgra_image>(w, h);
    const auto cross = random_image<cross_image>(w, h);
    const auto free = random_image<free_image>(w, h);
    for (const QPoint& d : offsets) {
        check_translation(grey, d.x(), d.y(), ost::pixel<1, unsigned char>{{7}});
        check_translation(rgb, d.x(), d.y(), ost::pixel<3, unsigned char>{{1, 2, 3}});
        check_translation(bgra, d.x(), d.y(), ost::pixel<4, unsigned char>{{1, 2, 3, 4}});
        check_translation(cross, d.x(), d.y(), ost::pixel_argb(0x80112233u));
        check_translation(free, d.x(), d.y(), ost::pixel_argb(0xff445566u));
    }
}

// Offset (0, 0) must keep the pixels, EXIF tags and is_jpeg, whereas any real shift drops the
// tags.
void tst_image_scaling::translated_by_nothing_is_a_full_copy()
{
    auto image = random_image<bgra_image>(4, 3);
    image.exif_tags[QStringLiteral("Make")] = QStringLiteral("Camera");
    image.is_jpeg = true;
    const bgra_image copy = image.translated(0, 0, ost::pixel<4, unsigned char>{});
    QCOMPARE(all_pixels(copy), all_pixels(image));
    QCOMPARE(copy.exif_tags.at(QStringLiteral("Make")), QStringLiteral("Camera"));
    QVERIFY(copy.is_jpeg);
    QVERIFY(image.translated(1, 0, ost::pixel<4, unsigned char>{}).exif_tags.empty());
}

void tst_image_scaling::fill_and_translated_refuse_other_bitmap_depths()
{
    // A padded 8-bit bitmap: the word kernels would write past its rows.
    free_image grey = random_grey_bitmap(5, 3);
    const auto before = all_pixels(grey);
    // Both calls must throw before writing anything, which the unchanged pixels checked right
    // after confirm.
    QVERIFY_EXCEPTION_THROWN(grey.fill(ost::pixel_argb(0xffffffffu)), ost::exception);
    QVERIFY_EXCEPTION_THROWN(grey.translated(1, 1, ost::pixel_argb(0u)), ost::exception);
    QCOMPARE(all_pixels(grey), before);

    // Every band ends its streaming stores: all pixels of odd widths are set.
    for (int w : {1, 3, 17, 33}) {
        auto image = random_image<grey_image>(w, 9);
        image.fill(ost::pixel<1, unsigned char>{{200}});
        for (const auto& pixel : all_pixels(image))
            QCOMPARE(int(pixel[0]), 200);
        auto words = random_image<cross_image>(w, 9);
        words.fill(ost::pixel_argb(0x01020304u));
        for (const auto& pixel : all_pixels(words))
            QCOMPARE(pixel, (std::vector<unsigned char>{4, 3, 2, 1}));
    }
}

void tst_image_scaling::scaled_fast_nearest()
{
    const auto source = random_image<bgra_image>(7, 5);
    // Scaling to the same size must reproduce the source exactly.
    QCOMPARE(all_pixels(source.scaled_fast(7, 5)), all_pixels(source));

    // Truncating kernel: doubling repeats every pixel as a 2 x 2 block.
    const auto doubled = source.scaled_fast(14, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            QCOMPARE(pixel_bytes(doubled, x, y), pixel_bytes(source, x / 2, y / 2));

    const auto cross = random_image<cross_image>(6, 4);
    const auto cross_doubled = cross.scaled_fast(12, 8);
    // The last destination pixel (11, 7) must come from the last source pixel (5, 3), so the
    // mapping never runs past the source.
    QCOMPARE(pixel_bytes(cross_doubled, 11, 7), pixel_bytes(cross, 5, 3));

    const auto grey = random_image<grey_image>(9, 3);
    // A requested size of 0 x 0 yields 1 x 1 holding the source's top-left pixel. The FreeImage
    // storage instead gives 10 x 10 further down.
    const auto tiny = grey.scaled_fast(0, 0);
    QCOMPARE(tiny.size(), QSize(1, 1));
    QCOMPARE(pixel_bytes(tiny, 0, 0), pixel_bytes(grey, 0, 0));

    // A 1 x 1 source fills any size; a source without pixels is copied.
    const auto dot = random_image<bgra_image>(1, 1);
    for (const auto& pixel : all_pixels(dot.scaled_fast(5, 3)))
        QCOMPARE(pixel, pixel_bytes(dot, 0, 0));
    // A 0 x 0 source stays 0 x 0 whatever size is asked for.
    QCOMPARE(grey_image(0, 0, false).scaled_fast(4, 4).size(), QSize(0, 0));
}

void tst_image_scaling::scaled_fast_of_freeimage_rounds()
{
    const auto words = random_image<free_image>(5, 4);
    QCOMPARE(all_pixels(words.scaled_fast(5, 4)), all_pixels(words));
    const auto doubled = words.scaled_fast(10, 8);
    // Doubling the FreeImage width maps x to (x + 1) / 2, clamped to the last column, so it rounds
    // half up rather than truncating. For x = 3 that is 2, and for x = 9 it is 5, clamped to 4.
    const int columns[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    for (int x = 0; x < 10; ++x)
        QCOMPARE(pixel_bytes(doubled, x, 0), pixel_bytes(words, columns[x], 0));

    // 8-bit rows are padded: every row is addressed through its scan line.
    const free_image grey = random_grey_bitmap(5, 7);
    QCOMPARE(all_pixels(grey.scaled_fast(5, 7)), all_pixels(grey));
    const free_image grey_doubled = grey.scaled_fast(10, 14);
    // An 8-bit bitmap keeps 1 byte per pixel after scaling.
    QCOMPARE(grey_doubled.bytes_per_pixel(), 1);
    for (int x = 0; x < 10; ++x)
        QCOMPARE(pixel_bytes(grey_doubled, x, 13), pixel_bytes(grey, columns[x], 6));
}

void tst_image_scaling::scaled_fast_of_freeimage_edge_cases()
{
    // A 0 x 0 request on a 100 x 50 bitmap yields 10 x 10.
    QCOMPARE(random_image<free_image>(100, 50).scaled_fast(0, 0).size(), QSize(10, 10));

    auto narrow = random_image<free_image>(2, 100);
    narrow.exif_tags[QStringLiteral("Model")] = QStringLiteral("X");
    // A 2-pixel-wide bitmap is not scaled. The result keeps the source size 2 x 100 and its EXIF
    // tags.
    const free_image copy = narrow.scaled_fast(40, 40);
    QCOMPARE(copy.size(), QSize(2, 100));
    QCOMPARE(copy.exif_tags.at(QStringLiteral("Model")), QStringLiteral("X"));

    // Refused on the calling thread with the pixel-size assertion.
    free_image rgb = random_image<free_image>(6, 6);
    rgb.convert_to(3);
    QCOMPARE(rgb.bytes_per_pixel(), 3);
    // This assertion throws a std::string holding the failed condition, not an ost::exception, so
    // only that type is caught here. Any other exception escapes and fails the test.
    try {
        (void)rgb.scaled_fast(3, 3);
        QFAIL("a 24-bit bitmap was scaled");
    } catch (const std::string& text) {
        QVERIFY(QString::fromStdString(text).contains(QStringLiteral("bpp_==4")));
    }
}

void tst_image_scaling::window_copy()
{
    const auto source = random_image<bgra_image>(12, 6);
    // Offset (0, 0), the source size and scale 1 give an exact copy.
    QCOMPARE(all_pixels(source.scaled_and_translated_fast(0, 0, 12, 6, 1.0f, false)), all_pixels(source));

    // A dx of -10 places source column 0 at destination x = 10. Columns to its left, where there
    // is no source, are all-zero bytes.
    const auto shifted = source.scaled_and_translated_fast(-10, 0, 12, 6, 1.0f, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            QCOMPARE(pixel_bytes(shifted, x, y),
                     x < 10 ? std::vector<unsigned char>(4, 0) : pixel_bytes(source, x - 10, y));

    // At scale 0.5 after a 1-pixel shift, destination (1, 0) shows source (0, 0) and (4, 2) shows
    // source (1, 1). Destination column 0 lies left of the source and stays zero.
    const auto half = source.scaled_and_translated_fast(-1, 0, 12, 6, 0.5f, false);
    QCOMPARE(pixel_bytes(half, 0, 0), std::vector<unsigned char>(4, 0));
    QCOMPARE(pixel_bytes(half, 1, 0), pixel_bytes(source, 0, 0));
    QCOMPARE(pixel_bytes(half, 4, 2), pixel_bytes(source, 1, 1));

    // For this storage, a 0 x 0 window request yields 2 x 2.
    QCOMPARE(random_image<cross_image>(3, 3).scaled_and_translated_fast(0, 0, 0, 0, 1.0f, false).size(), QSize(2, 2));
}

void tst_image_scaling::window_copy_of_freeimage()
{
    const free_image grey = random_grey_bitmap(60, 40);
    // Offsets (-20, -30) place the 60 x 40 source at (20, 30) in a 100 x 100 window. The result
    // stays 1 byte per pixel. The loops sample every 3rd column and every 7th row, including
    // points on all four sides.
    const free_image window = grey.scaled_and_translated_fast(-20, -30, 100, 100, 1.0f, false);
    QCOMPARE(window.size(), QSize(100, 100));
    QCOMPARE(window.bytes_per_pixel(), 1);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 3) {
            const bool inside = x - 20 >= 0 && x - 20 < 60 && y - 30 >= 0 && y - 30 < 40;
            QCOMPARE(pixel_bytes(window, x, y),
                     inside ? pixel_bytes(grey, x - 20, y - 30) : std::vector<unsigned char>{0});
        }

    const free_image small = random_grey_bitmap(2, 2);
    // A window larger than this 2 x 2 8-bit source comes back with 4 bytes per pixel. Its
    // uncovered area is opaque black: bytes {0, 0, 0, 0xff}.
    const free_image black = small.scaled_and_translated_fast(0, 0, 8, 5, 1.0f, false);
    QCOMPARE(black.size(), QSize(8, 5));
    QCOMPARE(black.bytes_per_pixel(), 4);
    QCOMPARE(pixel_bytes(black, 7, 4), (std::vector<unsigned char>{0, 0, 0, 0xff}));

    free_image rgb = random_image<free_image>(6, 6);
    rgb.convert_to(3);
    // A 24-bit bitmap with the last flag set is refused with ost::exception, not the std::string
    // that scaled_fast throws.
    QVERIFY_EXCEPTION_THROWN(rgb.scaled_and_translated_fast(0, 0, 4, 4, 1.0f, true), ost::exception);
}

void tst_image_scaling::bilinear_identity_and_halving()
{
    auto source = random_image<bgra_image>(9, 7);
    source.exif_tags[QStringLiteral("Make")] = QStringLiteral("Camera");
    // An identity bilinear scale keeps every pixel but, unlike translated(0, 0), drops the EXIF
    // tags.
    const auto same = source.scaled_bilinear(9, 7);
    QCOMPARE(all_pixels(same), all_pixels(source));
    QVERIFY(same.exif_tags.empty());

    // 2 x 2 averages, rounded after each pass, halves away from zero.
    grey_image grey(4, 2, false);
    // Row 0 is 0 1 0 0 and row 1 is 0 1 1 1. The left 2 x 2 block averages to 0.5 in each row,
    // rounded to 1. The right block gives 0 and 1, averaged to 0.5 and again rounded to 1.
    const unsigned char values[] = {0, 1, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        set_pixel_bytes(grey, i % 4, i / 4, {values[i]});
    const auto halved = grey.scaled_bilinear(2, 1);
    QCOMPARE(int(pixel_bytes(halved, 0, 0)[0]), 1);
    QCOMPARE(int(pixel_bytes(halved, 1, 0)[0]), 1);

    grey_image column(3, 3, false);
    for (int x = 0; x < 3; ++x) {
        set_pixel_bytes(column, x, 0, {0});
        set_pixel_bytes(column, x, 1, {0});
        set_pixel_bytes(column, x, 2, {255});
    }
    // Three rows collapse into one, so each output pixel averages all three source rows: (0 + 0 +
    // 255) / 3 = 85, not a blend of only two rows.
    const auto third = column.scaled_bilinear(3, 1);
    for (int x = 0; x < 3; ++x)
        QCOMPARE(int(pixel_bytes(third, x, 0)[0]), 85);

    // Uniform stays uniform, also through a padded 8-bit bitmap.
    free_image flat{image_freeimage(37, 23, 77)};
    // 37 is no multiple of 4, so each row of this 8-bit bitmap carries padding that must never
    // enter the average.
    for (const auto& pixel : all_pixels(flat.scaled_bilinear(11, 5)))
        QCOMPARE(int(pixel[0]), 77);
}

void tst_image_scaling::bilinear_upscaling()
{
    const auto source = random_image<bgra_image>(5, 3);
    // Doubling the width keeps both edge columns equal to the source edges. Column 1 is expected
    // to be the integer mean of source columns 0 and 1.
    const auto wide = source.scaled_bilinear(10, 3);
    for (int y = 0; y < 3; ++y) {
        QCOMPARE(pixel_bytes(wide, 0, y), pixel_bytes(source, 0, y));
        const auto a = pixel_bytes(source, 0, y);
        const auto b = pixel_bytes(source, 1, y);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(int(pixel_bytes(wide, 1, y)[std::size_t(k)]), (a[std::size_t(k)] + b[std::size_t(k)]) / 2);
        QCOMPARE(pixel_bytes(wide, 9, y), pixel_bytes(source, 4, y));
    }

    const auto dot = random_image<cross_image>(1, 1);
    // A 1 x 1 source fills every output pixel with its one value, for both the 4-byte and the
    // 1-byte storage.
    for (const auto& pixel : all_pixels(dot.scaled_bilinear(6, 4)))
        QCOMPARE(pixel, pixel_bytes(dot, 0, 0));
    grey_image grey_dot(1, 1, false);
    set_pixel_bytes(grey_dot, 0, 0, {42});
    for (const auto& pixel : all_pixels(grey_dot.scaled_bilinear(5, 9)))
        QCOMPARE(int(pixel[0]), 42);

    // Wider than 32,767 pixels: positions are not cut to 16 bits.
    grey_image wide_grey(40000, 2, false);
    for (int x = 0; x < 40000; ++x) {
        // The value steps once every 200 columns, so column 39999 holds 39999 / 200 = 199. A
        // position cut to 16 bits would read a column with another value.
        set_pixel_bytes(wide_grey, x, 0, {static_cast<unsigned char>(x / 200)});
        set_pixel_bytes(wide_grey, x, 1, {static_cast<unsigned char>(x / 200)});
    }
    const auto wider = wide_grey.scaled_bilinear(40000, 4);
    QCOMPARE(int(pixel_bytes(wider, 39999, 3)[0]), 199);
    QCOMPARE(int(pixel_bytes(wider, 35000, 0)[0]), 174);
    auto wide_words = random_image<bgra_image>(33000, 1);
    const auto wide_words_up = wide_words.scaled_bilinear(33000, 2);
    // The source has a single row, so both upscaled rows must repeat it, up to the last column
    // beyond 32,767.
    QCOMPARE(pixel_bytes(wide_words_up, 32999, 1), pixel_bytes(wide_words, 32999, 0));
}

void tst_image_scaling::bilinear_refuses_and_bounds()
{
    free_image rgb = random_image<free_image>(6, 6);
    rgb.convert_to(3);
    try {
        (void)rgb.scaled_bilinear(3, 3);
        QFAIL("a 24-bit bitmap was scaled");
    } catch (const std::string& text) {
        QVERIFY(QString::fromStdString(text).contains(QStringLiteral("bpp==1||bpp==4")));
    }
    const auto source = random_image<bgra_image>(4, 4);
    // 2,000,000,000 squared pixels cannot be allocated, so std::bad_alloc must reach the caller.
    QVERIFY_EXCEPTION_THROWN(source.scaled_bilinear(2000000000, 2000000000), std::bad_alloc);
    const grey_image empty(0, 0, false);
    // Unlike scaled_fast, an empty source yields the requested 3 x 2 size. Only the size is
    // checked.
    QCOMPARE(empty.scaled_bilinear(3, 2).size(), QSize(3, 2));
}

QTEST_MAIN(tst_image_scaling)
#include "tst_image_scaling.moc"
