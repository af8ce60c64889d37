// The image filters on the FreeImage storage: bodies against the exact scalar
// reference on 8-bit bitmaps (scan lines longer than their width) and 32-bit
// bitmaps, and the storage's filter methods by bytes per pixel.

#include "tst_filters_reference.h"

#include "ost/filters/blur_box.h"
#include "ost/filters/blur_transparent_adjacent.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/instruction_sets.h"
#include "ost/core/option_registry.h"
#include "ost/filters/shrink_from_transparent.h"

#include <QtTest>

#include <lcms2.h>

#include <cstring>

using reference::isa;
using reference::picture;

namespace
{

using freeimage = ost::image_unified<ost::image_freeimage>;

std::vector<isa> instruction_sets_here()
{
    std::vector<isa> sets{isa::sse2};
    if (ost::instruction_sets::get().avx2)
        sets.push_back(isa::avx2);
    return sets;
}

freeimage make_bitmap(const picture& p)
{
    // A one-byte picture is built through image_freeimage with its own size arguments; a four-byte
    // picture goes through the unified constructor.
    freeimage img =
        p.bpp == 1 ? freeimage(ost::image_freeimage(p.width, p.height, 0)) : freeimage(p.width, p.height, false);
    const ost::image_plane plane = img.writable_plane();
    // The picture is packed tightly, so row y starts at y * width * bpp (for 5x3 at one byte, row
    // 2 starts at byte 10). The bitmap's rows are reached only through row(y), because a scan line
    // may be longer than width * bpp, so the copy runs one row at a time.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(plane.row(y), &p.bytes[std::size_t(y) * p.width * p.bpp], std::size_t(p.width) * p.bpp);
    return img;
}

// The inverse of make_bitmap. It reads only width * bpp bytes of each scan line, so padding never
// reaches the comparison. The caller gives the depth; it is not read from the bitmap.
picture read_bitmap(const freeimage& img, int bpp)
{
    const ost::image_plane plane = img.plane();
    picture p(img.size().width(), img.size().height(), bpp);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.bytes[std::size_t(y) * p.width * bpp], plane.row(y), std::size_t(p.width) * bpp);
    return p;
}

// Gives an empty array when the pictures agree, otherwise the first differing byte, e.g. "byte 7:
// got 12, want 13", for use in the failure text.
QByteArray difference(const picture& got, const picture& want)
{
    for (std::size_t i = 0; i < got.bytes.size(); ++i)
        if (got.bytes[i] != want.bytes[i])
            return "byte " + QByteArray::number(qulonglong(i)) + ": got " + QByteArray::number(got.bytes[i]) +
                ", want " + QByteArray::number(want.bytes[i]);
    // The sizes are compared only after every byte of got matched.
    return got.bytes.size() == want.bytes.size() ? QByteArray() : QByteArray("size differs");
}

} // namespace

class tst_filters_freeimage : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a row that forced AVX2 off or set a worker count leaves no
    // setting behind for the next.
    void cleanup()
    {
        ost::detail::force_no_avx2(false);
        ost::option_registry::remove_value("custom_core_count");
    }
    void bodies_match_reference_data();
    void bodies_match_reference();
    void one_pass_keeps_profile_and_metadata();
    void methods_by_depth_data();
    void methods_by_depth();
};

void tst_filters_freeimage::bodies_match_reference_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bpp");
    // Five sizes times two depths make ten rows; 1x1 checks a single pixel.
    for (auto s : {QSize(1, 1), QSize(5, 3), QSize(7, 9), QSize(33, 17), QSize(70, 41)})
        for (int bpp : {1, 4})
            QTest::addRow("%dx%d bpp%d", s.width(), s.height(), bpp) << s.width() << s.height() << bpp;
}

void tst_filters_freeimage::bodies_match_reference()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bpp);
    // The seed comes from the row, so each row gets its own input and repeats it on every run; for
    // 5x3 at bpp 4 the seed is 5*7 + 3*3 + 4 = 48.
    const picture input = reference::random_picture(width, height, bpp, unsigned(width * 7 + height * 3 + bpp), 30);
    for (isa set : instruction_sets_here())
        for (int workers : {1, 3, 8}) {
            // The worker count goes through the option registry, and the same count is passed to
            // the reference, so each is checked with the same split.
            ost::option_registry::set_value("custom_core_count", workers);
            const bool avx2 = set == isa::avx2;
            // Radius 40 is larger than both sides of every size except 70x41.
            for (int r : {1, 2, 5, 40}) {
                const QByteArray context =
                    QByteArray::number(r) + " workers " + QByteArray::number(workers) + (avx2 ? " avx2" : " sse2");
                // The filters change the bitmap in place, so each filter gets its own fresh copy
                // of the input for each radius.
                freeimage soft = make_bitmap(input);
                freeimage shrunk = make_bitmap(input);
                if (bpp == 1) {
                    avx2 ? ost::blur_transparent_adjacent_bpp1_avx2_freeimage(soft, r)
                         : ost::blur_transparent_adjacent_bpp1_sse2_freeimage(soft, r);
                    avx2 ? ost::shrink_from_transparent_bpp1_avx2_freeimage(shrunk, r)
                         : ost::shrink_from_transparent_bpp1_sse2_freeimage(shrunk, r);
                    QVERIFY2(difference(read_bitmap(shrunk, 1), reference::shrink(input, r)).isEmpty(),
                             "shrink " + context);
                } else {
                    avx2 ? ost::blur_transparent_adjacent_bpp4_avx2_freeimage(soft, r)
                         : ost::blur_transparent_adjacent_bpp4_sse2_freeimage(soft, r);
                    avx2 ? ost::shrink_from_transparent_bpp4_avx2_freeimage(shrunk, r)
                         : ost::shrink_from_transparent_bpp4_sse2_freeimage(shrunk, r);
                    QVERIFY2(difference(read_bitmap(shrunk, 4), reference::blur_transparent(input, r, set, workers))
                                 .isEmpty(),
                             "shrink four bytes " + context);
                    for (int pass = 0; pass < 3; ++pass) {
                        freeimage box = make_bitmap(input);
                        // Pass 0 blurs rows and columns, pass 1 rows only (columns = false) and
                        // pass 2 columns only (rows = false).
                        const bool rows = pass != 2, columns = pass != 1;
                        avx2 ? ost::blur_box_bpp4_avx2_freeimage(box, r, rows, columns)
                             : ost::blur_box_bpp4_sse2_freeimage(box, r, rows, columns);
                        const QByteArray diff =
                            difference(read_bitmap(box, 4), reference::box_blur(input, r, rows, columns, set, workers));
                        QVERIFY2(diff.isEmpty(), "box " + context + " pass " + QByteArray::number(pass) + ": " + diff);
                    }
                }
                // blur_transparent_adjacent is checked at both depths against the same reference.
                const QByteArray diff =
                    difference(read_bitmap(soft, bpp), reference::blur_transparent(input, r, set, workers));
                QVERIFY2(diff.isEmpty(), "blur_transparent " + context + ": " + diff);
            }
        }
}

// Each pass blurs in one direction only: pass 0 rows, pass 1 columns.
void tst_filters_freeimage::one_pass_keeps_profile_and_metadata()
{
    const picture input = reference::random_picture(21, 13, 4, 5);
    for (int pass = 0; pass < 2; ++pass) {
        freeimage img = make_bitmap(input);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        img.set_icc_profile(srgb); // takes a copy
        cmsCloseProfile(srgb);
        img.exif_tags[QStringLiteral("Make")] = QStringLiteral("Test");
        img.is_tiff = true;
        QVERIFY(img.icc_profile != nullptr);
        FIBITMAP* const bitmap = img.bitmap;
        img.box_blur(2, pass == 0, pass == 1);
        // The same FIBITMAP pointer shows the blur wrote into the existing bitmap instead of
        // putting a new one in its place.
        QCOMPARE(img.bitmap, bitmap);
        QVERIFY(img.icc_profile != nullptr);
        QCOMPARE(img.exif_tags[QStringLiteral("Make")], QStringLiteral("Test"));
        QVERIFY(img.is_tiff);
        // The pixels must differ from the input, which shows the one-direction pass actually ran.
        QVERIFY(read_bitmap(img, 4).bytes != input.bytes);
    }
}

void tst_filters_freeimage::methods_by_depth_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("radius");
    // "nothing" means the bytes stay the same, and "changes" means they differ. Any other value is
    // either the exact message of an ost::exception or the start of a thrown std::string.
    QTest::addColumn<QString>("outcome");
    const QString a = "ERROR: box blur currently only available for a bpp of 1 or 4.";
    const QString b = "ERROR: blur_transparent_adjacent currently only available for a bpp of 4.";
    const QString c = "ERROR: shrink_from_transparent currently only available for a bpp of 1.";
    // Radius 0 must leave the bytes unchanged and throw nothing for every method and depth,
    // including the depths that throw at radius 2 or 3.
    for (int bpp : {1, 3, 4, 8})
        for (const char* method : {"box_blur", "blur_transparent_adjacent", "shrink_from_transparent"})
            QTest::addRow("%s bpp%d radius 0", method, bpp) << bpp << method << 0 << "nothing";
    QTest::newRow("box bpp1") << 1 << "box_blur" << 2 << "nothing";
    QTest::newRow("box bpp3") << 3 << "box_blur" << 2 << a;
    QTest::newRow("box bpp4") << 4 << "box_blur" << 2 << "changes";
    QTest::newRow("box bpp8") << 8 << "box_blur" << 2 << a;
    QTest::newRow("transparent bpp1") << 1 << "blur_transparent_adjacent" << 3 << "changes";
    QTest::newRow("transparent bpp3") << 3 << "blur_transparent_adjacent" << 3 << b;
    QTest::newRow("transparent bpp4") << 4 << "blur_transparent_adjacent" << 3 << "changes";
    QTest::newRow("transparent bpp8") << 8 << "blur_transparent_adjacent" << 3 << b;
    QTest::newRow("shrink bpp1") << 1 << "shrink_from_transparent" << 1 << "changes";
    QTest::newRow("shrink bpp3") << 3 << "shrink_from_transparent" << 1 << c;
    QTest::newRow("shrink bpp4") << 4 << "shrink_from_transparent" << 1 << c;
    // For shadow_artificial the radius column is passed as its first argument, so the strength-0
    // row expects no change.
    QTest::newRow("shadow bpp1") << 1 << "shadow_artificial" << 1 << "assert \"bytes_per_pixel()==4\"";
    QTest::newRow("shadow bpp3") << 3 << "shadow_artificial" << 1 << "assert \"bytes_per_pixel()==4\"";
    QTest::newRow("shadow bpp4") << 4 << "shadow_artificial" << 1 << "changes";
    QTest::newRow("shadow bpp4 strength 0") << 4 << "shadow_artificial" << 0 << "nothing";
}

void tst_filters_freeimage::methods_by_depth()
{
    QFETCH(int, bpp);
    QFETCH(QString, method);
    QFETCH(int, radius);
    QFETCH(QString, outcome);
    // Only one- and four-byte pictures are generated; depths 3 and 8 are reached by converting the
    // four-byte bitmap.
    picture input = reference::random_picture(14, 9, bpp == 1 ? 1 : 4, 3, 10);
    freeimage img = make_bitmap(input);
    if (bpp != 1 && bpp != 4)
        img.convert_to(bpp);
    // Confirms that the conversion gave the depth the row asks for before any method runs.
    QCOMPARE(img.bytes_per_pixel(), bpp);
    // Takes 9 whole scan lines, padding included, matching the picture's height of 9.
    const std::vector<unsigned char> before(img.plane().data, img.plane().data + img.plane().stride * 9);
    try {
        if (method == "box_blur")
            img.box_blur(radius, true, true);
        else if (method == "blur_transparent_adjacent")
            img.blur_transparent_adjacent(radius);
        else if (method == "shrink_from_transparent")
            img.shrink_from_transparent(radius);
        else
            img.shadow_artificial(float(radius), 0.1f, 0.1f, 0.1f, 0.1f);
        // Control gets here only when nothing was thrown, which only the "nothing" and "changes"
        // rows allow.
        QVERIFY2(outcome == "nothing" || outcome == "changes", "no exception");
    } catch (const ost::exception& e) {
        QCOMPARE(QString::fromStdString(e.message), outcome);
    } catch (const std::string& text) {
        // An assertion arrives as a std::string whose text only has to begin with the expected
        // outcome.
        QVERIFY(QString::fromStdString(text).startsWith(outcome));
    }
    const std::vector<unsigned char> after(img.plane().data, img.plane().data + img.plane().stride * 9);
    // The bytes must change exactly when the outcome is "changes"; after a thrown error they must
    // be as before.
    QCOMPARE(after != before, outcome == "changes");
}

QTEST_GUILESS_MAIN(tst_filters_freeimage)
#include "tst_filters_freeimage.moc"
