// rotated on every storage, and the SSE2 and AVX2 bodies against each other
// and against the per-pixel arithmetic.

// Local
#include "image_ops_test_helpers.h"
#include "ost/imageops/image_rotate.h"
#include "ost/imageops/image_rotate_kernels.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/instruction_sets.h"

// Qt
#include <QtTest>

// STL
#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// Builds a w by h image whose pixels all carry the same channel bytes, one entry of bytes per
// channel of Image, so any change after a rotation comes from weighting and rounding alone.
template <class Image>
Image uniform_image(int w, int h, std::vector<unsigned char> bytes)
{
    Image image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            set_pixel_bytes(image, x, y, bytes);
    return image;
}

using band_body = void (*)(const ost::rotate_kernels::job&, int, int);

// All rows of the job through one body into a fresh buffer.
std::vector<unsigned char> run_body(band_body body, ost::rotate_kernels::job job)
{
    // Tightly packed output of width × height pixels; the product is taken in std::size_t so it
    // cannot overflow int. The job arrives by value, so pointing it at this buffer leaves the
    // caller's job as it was for the next body.
    std::vector<unsigned char> out(std::size_t(job.width) * std::size_t(job.height) * std::size_t(job.bytes_per_pixel));
    job.destination = out.data();
    job.destination_stride = std::ptrdiff_t(job.width) * job.bytes_per_pixel;
    // Bodies take an inclusive row range, so the last row passed is height - 1.
    body(job, 0, job.height - 1);
    return out;
}

// The per-pixel path from ost::rotate_kernels::detail, run row by row over the same inclusive
// range a band body gets, each row written whole from column 0 to width; its bytes are what both
// vector bodies must match exactly.
void reference_body(const ost::rotate_kernels::job& job, int first_row, int last_row)
{
    namespace detail = ost::rotate_kernels::detail;
    const detail::frame f(job);
    for (int y = first_row; y <= last_row; ++y)
        detail::rotate_pixels(job, f, detail::terms_of_row(f, y), 0, job.width,
                              job.destination + std::ptrdiff_t(y) * job.destination_stride);
}

// Bilinear rotation of an image whose pixels all hold `value`, computed from
// the rotation's description alone: the source position in single precision
// about the centre (W/2, H/2), weights from the floor of the position whether
// it lies inside the image or not, the neighbours (all `value`) limited to the
// image; the 3-byte kind makes every weighted term whole on its own.
int described_uniform_value(int value, int w, int h, float angle, int x, int y, bool three_bytes)
{
    // Degrees to radians exactly as job.radians is set in bodies_give_the_same_pixels: the
    // division in float, the product with π in double, then rounded back to float, so both start
    // from the same single-precision angle.
    const float r = float(double(angle / 180.0f) * 3.141592653589793);
    const float c = std::cos(r);
    const float s = std::sin(r);
    const float cx = 0.5f * float(w);
    const float cy = 0.5f * float(h);
    const float dx = float(x) - cx;
    const float dy = float(y) - cy;
    // Each product is rounded to float on its own and the sums are grouped as written; another
    // grouping could round the position differently and move a floor across a whole number, which
    // would change the weights.
    const float c_dx = c * dx, s_dy = s * dy, s_dx = s * dx, c_dy = c * dy;
    const float sx = (c_dx + s_dy) + cx;
    const float sy = (-s_dx + c_dy) + cy;
    // Fractional parts taken with floor, so they stay in [0, 1) for negative positions too: a
    // position of -0.25 gives 0.75.
    const float fx = sx - std::floor(sx);
    const float fy = sy - std::floor(sy);
    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    const float p = float(value);
    // Worked case from the data rows, a 4 × 3 image turned 90 degrees with value 3: at pixel (0,
    // 0) the source lies near (0.5, 3.5) and both weights are one half, so 3 × 0.5 = 1.5 rounds up
    // to 2 in each vertical term, a is 4, and the horizontal pass gives 2 + 2 = 4. With 239 each
    // half rounds to 120 and the result is 240; with 255 each half is 128 and the sum 256 is held
    // at 255.
    if (three_bytes) {
        auto whole = [](float t) { return int(std::floor(double(t) + 0.5)); };
        const int a = std::min(255, whole(p * gy) + whole(p * fy));
        const int b = a; // the same neighbours
        return std::min(255, whole(float(a) * gx) + whole(float(b) * fx));
    }
    // For one and four bytes the weights multiply unrounded products and only the sum is rounded,
    // so a uniform value comes back as itself up to float error.
    const float v = gx * (gy * p + fy * p) + fx * (gy * p + fy * p);
    return std::min(255, std::max(0, int(std::nearbyint(v))));
}

// True when every byte of a lies within 1 of the same byte of b; the bilinear checks allow this
// much for the rounding of weights that are not exact.
bool near(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 1)
            return false;
    return true;
}
}

class tst_image_rotate : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a function that forced the SSE2 body does not leave it
    // forced for the next; data rows that need it set it again each time.
    void cleanup() { ost::detail::force_no_avx2(false); }

    void angle_zero_is_a_copy_with_metadata();
    void bodies_give_the_same_pixels_data();
    void bodies_give_the_same_pixels();
    void quarter_and_half_turns_data();
    void quarter_and_half_turns();
    void uniform_stays_uniform();
    void uniform_image_follows_the_description_data();
    void uniform_image_follows_the_description();
    void result_keeps_size_and_drops_metadata();
    void refuses_bitmaps_that_are_not_32_bit();
};

// Both 0 and -0 must give a pixel-for-pixel copy that keeps the EXIF tags and the TIFF flag, for a
// bilinear bgra_image and a nearest free_image alike; a full turn of 360 degrees, by contrast,
// drops the metadata, as result_keeps_size_and_drops_metadata checks.
void tst_image_rotate::angle_zero_is_a_copy_with_metadata()
{
    auto image = random_image<bgra_image>(6, 5, 3);
    image.exif_tags[QStringLiteral("Make")] = QStringLiteral("Camera");
    image.is_tiff = true;
    for (float angle : {0.0f, -0.0f}) {
        const bgra_image copy = image.rotated(angle, true);
        QCOMPARE(all_pixels(copy), all_pixels(image));
        QCOMPARE(copy.exif_tags.at(QStringLiteral("Make")), QStringLiteral("Camera"));
        QVERIFY(copy.is_tiff);
    }
    auto bitmap = random_image<free_image>(4, 4, 9);
    bitmap.exif_tags[QStringLiteral("Model")] = QStringLiteral("M");
    QCOMPARE(bitmap.rotated(0.0f, false).exif_tags.at(QStringLiteral("Model")), QStringLiteral("M"));
}

void tst_image_rotate::bodies_give_the_same_pixels_data()
{
    QTest::addColumn<int>("bytes_per_pixel");
    QTest::addColumn<bool>("bilinear");
    for (int bpp : {1, 3, 4})
        for (bool bilinear : {false, true})
            QTest::addRow("%d bytes, %s", bpp, bilinear ? "bilinear" : "nearest") << bpp << bilinear;
}

// Each case runs the reference and SSE2 bodies, and AVX2 where the processor has it, over one
// random source and demands identical bytes. The angles include a full turn, a tiny angle, a huge
// one, NaN and infinity, so the bodies must also agree where the rotation arithmetic leaves
// ordinary values.
void tst_image_rotate::bodies_give_the_same_pixels()
{
    QFETCH(int, bytes_per_pixel);
    QFETCH(bool, bilinear);
    const bool avx2 = ost::instruction_sets::get().avx2;
    std::mt19937 random(17);
    // Every width from 1 to 17 with four heights, single rows included, each tried at all ten
    // angles below.
    for (int width = 1; width <= 17; ++width)
        for (int height : {1, 2, 5, 9}) {
            // A pixel block with 16 spare bytes after it, as image_simple keeps.
            std::vector<unsigned char> source(std::size_t(width) * height * bytes_per_pixel + 16);
            for (auto& b : source)
                b = static_cast<unsigned char>(random());
            ost::rotate_kernels::job job;
            job.source = source.data();
            job.source_stride = std::ptrdiff_t(width) * bytes_per_pixel;
            job.width = width;
            job.height = height;
            job.bytes_per_pixel = bytes_per_pixel;
            job.bilinear = bilinear;
            // Tells the job that 16 bytes past the last pixel may be read, matching the spare
            // bytes allocated for the source above.
            job.source_spare_bytes = 16;
            for (float angle : {90.0f, 180.0f, 33.3f, -71.0f, 45.0f, 360.0f, 1e-3f, 1e30f, std::nanf(""), INFINITY}) {
                job.radians = float(double(angle / 180.0f) * 3.141592653589793);
                const auto reference = run_body(reference_body, job);
                const auto sse2 = run_body(ost::rotate_kernels::band_sse2, job);
                if (sse2 != reference)
                    QFAIL(qPrintable(
                        QStringLiteral("SSE2 differs: width %1 height %2 angle %3").arg(width).arg(height).arg(angle)));
                if (avx2 && run_body(ost::rotate_kernels::band_avx2, job) != reference)
                    QFAIL(qPrintable(
                        QStringLiteral("AVX2 differs: width %1 height %2 angle %3").arg(width).arg(height).arg(angle)));
            }
        }
    // Reached only when no body differed; without AVX2 the outcome is a skip rather than a pass,
    // since only half of the comparison ran.
    if (!avx2)
        QSKIP("no AVX2 here: only the SSE2 body was compared");
}

void tst_image_rotate::quarter_and_half_turns_data()
{
    QTest::addColumn<bool>("without_avx2");
    QTest::newRow("detected body") << false;
    QTest::newRow("SSE2 body") << true;
}

// Checks 90 and 180 degree turns against positions worked out by hand, once with the detected body
// and once with AVX2 forced off.
void tst_image_rotate::quarter_and_half_turns()
{
    QFETCH(bool, without_avx2);
    ost::detail::force_no_avx2(without_avx2);
    const int w = 19;
    const auto square = random_image<bgra_image>(w, w, 5);
    const auto quarter = square.rotated(90.0f, true);
    // Clamps a coordinate into the image, as the bilinear sampling limits its neighbours to the
    // image; a turn maps some destinations one column or row past the edge.
    auto limit = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    // At 90 degrees the cosine is about 0 and the sine 1 about the centre (w/2, w/2), so
    // destination (x, y) reads source (y, w - x); at x = 0 that is column 19, clamped to 18. near
    // allows one step of rounding.
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            QVERIFY2(near(pixel_bytes(quarter, x, y), pixel_bytes(square, limit(y, w), limit(w - x, w))),
                     qPrintable(QStringLiteral("90: (%1, %2)").arg(x).arg(y)));

    const auto frame = random_image<cross_image>(13, 8, 6);
    const auto half = frame.rotated(180.0f, true);
    // At 180 degrees on a 13 × 8 image destination (x, y) reads source (13 - x, 8 - y), clamped in
    // the same way where it lands one past the edge.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 13; ++x)
            QVERIFY2(near(pixel_bytes(half, x, y), pixel_bytes(frame, limit(13 - x, 13), limit(8 - y, 8))),
                     qPrintable(QStringLiteral("180: (%1, %2)").arg(x).arg(y)));

    // Nearest mode: exact pixel positions map exactly.
    const auto grey = random_image<grey_image>(10, 10, 8);
    const auto grey_half = grey.rotated(180.0f, false);
    // Starts at 1 because x = 0 or y = 0 would read column or row 10, outside the 10 × 10 image;
    // elsewhere nearest mode must give the exact bytes, with no tolerance.
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 10; ++x)
            QCOMPARE(pixel_bytes(grey_half, x, y), pixel_bytes(grey, 10 - x, 10 - y));
}

// Every pixel of a uniform image must keep its value at each angle and in both modes, on each
// storage, including pixels whose source falls outside the image; the white rows show that
// rounding up is held at 255.
void tst_image_rotate::uniform_stays_uniform()
{
    for (bool bilinear : {false, true})
        for (float angle : {90.0f, 17.0f, 200.5f}) {
            for (const auto& pixel : all_pixels(uniform_image<grey_image>(11, 7, {93}).rotated(angle, bilinear)))
                QCOMPARE(int(pixel[0]), 93);
            const std::vector<unsigned char> opaque = {10, 200, 30, 255};
            for (const auto& pixel : all_pixels(uniform_image<cross_image>(9, 12, opaque).rotated(angle, bilinear)))
                QCOMPARE(pixel, opaque);
            for (const auto& pixel : all_pixels(uniform_image<free_image>(9, 4, opaque).rotated(angle, bilinear)))
                QCOMPARE(pixel, opaque);
            const std::vector<unsigned char> white = {255, 255, 255};
            for (const auto& pixel : all_pixels(uniform_image<rgb_image>(8, 8, white).rotated(angle, bilinear)))
                QCOMPARE(pixel, white);
        }
}

void tst_image_rotate::uniform_image_follows_the_description_data()
{
    QTest::addColumn<int>("bytes_per_pixel");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("without_avx2");
    for (bool without_avx2 : {false, true}) {
        const char* body = without_avx2 ? "SSE2" : "detected";
        // A 4 x 3 image turned 90 degrees samples at exact halves, partly outside the image.
        QTest::addRow("3 bytes, 3 becomes 4, %s", body) << 3 << 3 << 4 << 3 << 90.0f << without_avx2;
        QTest::addRow("3 bytes, 239 becomes 240, %s", body) << 3 << 239 << 4 << 3 << 90.0f << without_avx2;
        QTest::addRow("3 bytes, 255 stays, %s", body) << 3 << 255 << 7 << 4 << 90.0f << without_avx2;
        QTest::addRow("3 bytes, 33 degrees, %s", body) << 3 << 101 << 9 << 6 << 33.0f << without_avx2;
        QTest::addRow("1 byte, %s", body) << 1 << 239 << 19 << 10 << 90.0f << without_avx2;
        QTest::addRow("4 bytes, %s", body) << 4 << 239 << 19 << 10 << -33.0f << without_avx2;
    }
}

// The expected value of each pixel comes from described_uniform_value, with the three-byte
// rounding only for rgb_image.
void tst_image_rotate::uniform_image_follows_the_description()
{
    QFETCH(int, bytes_per_pixel);
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, angle);
    QFETCH(bool, without_avx2);
    ost::detail::force_no_avx2(without_avx2);
    const std::vector<unsigned char> pixel(std::size_t(bytes_per_pixel), static_cast<unsigned char>(value));
    std::vector<std::vector<unsigned char>> turned;
    if (bytes_per_pixel == 1)
        turned = all_pixels(uniform_image<grey_image>(width, height, pixel).rotated(angle, true));
    else if (bytes_per_pixel == 3)
        turned = all_pixels(uniform_image<rgb_image>(width, height, pixel).rotated(angle, true));
    else
        turned = all_pixels(uniform_image<bgra_image>(width, height, pixel).rotated(angle, true));
    // The rotation keeps the image size, so there is one entry per pixel, in row order.
    QCOMPARE(int(turned.size()), width * height);
    bool changed = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int expected = described_uniform_value(value, width, height, angle, x, y, bytes_per_pixel == 3);
            changed = changed || expected != value;
            const std::vector<unsigned char> want(std::size_t(bytes_per_pixel), static_cast<unsigned char>(expected));
            QVERIFY2(turned[std::size_t(y * width + x)] == want,
                     qPrintable(QStringLiteral("(%1, %2): got %3, want %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(int(turned[std::size_t(y * width + x)][0]))
                                    .arg(expected)));
        }
    // The 90 degree three-byte rows below 255 must raise at least one pixel through the exact
    // halves; without this the loop above could pass on an image that never met the rounding it is
    // meant to cover.
    if (bytes_per_pixel == 3 && value != 255 && angle == 90.0f)
        QVERIFY2(changed, "no exact half weight was sampled");
}

// A full turn of 360 degrees is not treated as the zero-angle copy: the 40 × 20 size stays but the
// EXIF tags and the JPEG flag are gone. Images with zero width or height keep that size in both
// modes.
void tst_image_rotate::result_keeps_size_and_drops_metadata()
{
    auto wide = random_image<bgra_image>(40, 20, 2);
    wide.exif_tags[QStringLiteral("Make")] = QStringLiteral("Camera");
    wide.is_jpeg = true;
    const auto turned = wide.rotated(360.0f, false);
    QCOMPARE(turned.size(), QSize(40, 20));
    QVERIFY(turned.exif_tags.empty());
    QVERIFY(!turned.is_jpeg);
    QCOMPARE(grey_image(0, 5, false).rotated(30.0f, true).size(), QSize(0, 5));
    QCOMPARE(rgb_image(3, 0, false).rotated(30.0f, false).size(), QSize(3, 0));
}

// A FreeImage bitmap converted to 3 bytes per pixel must be refused with a std::string exception
// whose text contains bpp_==4; returning normally fails the test.
void tst_image_rotate::refuses_bitmaps_that_are_not_32_bit()
{
    free_image rgb = random_image<free_image>(7, 7, 4);
    rgb.convert_to(3);
    try {
        (void)rgb.rotated(45.0f, true);
        QFAIL("a 24-bit bitmap was rotated");
    } catch (const std::string& text) {
        QVERIFY(QString::fromStdString(text).contains(QStringLiteral("bpp_==4")));
    }
}

QTEST_MAIN(tst_image_rotate)
#include "tst_image_rotate.moc"
