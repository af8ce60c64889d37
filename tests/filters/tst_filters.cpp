// The image filters against the exact scalar reference: every body called
// directly, over the storage kinds, sizes, radii, worker counts and both
// instruction sets; kernels on exactly sized buffers for the bounds; the
// dispatchers' checks; the image model's filter methods.

#include "tst_filters_reference.h"

#include "ost/filters/blur_box.h"
#include "ost/filters/blur_box_kernels.h"
#include "ost/filters/blur_transparent_adjacent.h"
#include "ost/filters/blur_transparent_adjacent_kernels.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"
#include "ost/core/option_registry.h"
#include "ost/filters/shadow_artificial.h"
#include "ost/filters/shadow_artificial_kernels.h"
#include "ost/filters/shrink_from_transparent.h"
#include "ost/filters/shrink_from_transparent_kernels.h"

#include <QtTest>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using reference::isa;
using reference::picture;

namespace
{

using simple1 = ost::image_unified<ost::image_simple<1, unsigned char>>;
using simple4 = ost::image_unified<ost::image_simple<4, unsigned char>>;
using crossbreed = ost::image_unified<ost::image_crossbreed>;

// A function-local static is initialised once, on first use, in a thread-safe way, so the value is
// probed a single time per run.
bool has_avx2()
{
    // the record as probed, whatever a test forced
    static const bool probed = ost::instruction_sets::get().avx2;
    return probed;
}

// SSE2 is always tested, AVX2 only when the processor has it, so every body-level test runs the
// AVX2 variants only where they can execute.
std::vector<isa> instruction_sets_here()
{
    std::vector<isa> sets{isa::sse2};
    if (has_avx2())
        sets.push_back(isa::avx2);
    return sets;
}

// Any value other than sse2 is labelled "avx2".
const char* name_of(isa set)
{
    return set == isa::sse2 ? "sse2" : "avx2";
}

// Sets the worker count through the option registry. cleanup() removes it after each test
// function, so no later test inherits it.
void set_workers(int n)
{
    ost::option_registry::set_value("custom_core_count", n);
}

// Copies row by row through plane.row(y), because the image's rows may be padded past width × bpp
// while a picture's bytes are tightly packed.
template <class Image>
Image make_image(const picture& p)
{
    Image img(p.width, p.height, false);
    const ost::image_plane plane = img.writable_plane();
    for (int y = 0; y < p.height; ++y)
        std::memcpy(plane.row(y), p.bytes.data() + std::size_t(y) * p.width * p.bpp, std::size_t(p.width) * p.bpp);
    return img;
}

// The inverse of make_image: it packs each image row back into a tight picture of the given depth.
template <class Image>
picture read_image(const Image& img, int bpp)
{
    const ost::image_plane plane = img.plane();
    picture p(img.size().width(), img.size().height(), bpp);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.bytes.data() + std::size_t(y) * p.width * bpp, plane.row(y), std::size_t(p.width) * bpp);
    return p;
}

// First difference as text, for a readable failure.
QByteArray difference(const picture& got, const picture& want)
{
    // The sizes are checked first. Then the first mismatch is reported in row-major order, channel
    // by channel. An empty result means the pictures are equal.
    if (got.width != want.width || got.height != want.height)
        return "size differs";
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int c = 0; c < got.bpp; ++c)
                if (got.at(x, y, c) != want.at(x, y, c))
                    return QByteArray("pixel ") + QByteArray::number(x) + "," + QByteArray::number(y) + " channel " +
                        QByteArray::number(c) + ": got " + QByteArray::number(got.at(x, y, c)) + ", want " +
                        QByteArray::number(want.at(x, y, c));
    return QByteArray();
}

// The do/while(0) wrapper makes the macro a single statement that works inside an unbraced
// if/else, as the huge-radius test uses it. QFAIL returns from the test function, so only the
// first failing comparison is reported.
#define COMPARE_PICTURES(got, want, context)                                                                           \
    do {                                                                                                               \
        const QByteArray diff = difference(got, want);                                                                 \
        if (!diff.isEmpty())                                                                                           \
            QFAIL((QByteArray(context) + ": " + diff).constData());                                                    \
    } while (0)

using box_body = std::function<void(int radius, bool rows, bool columns)>;

// One test image size, in pixels.
struct size_case
{
    int width;
    int height;
};
// Covers a single pixel, odd sizes below 32, and widths just over 32 and over 64.
const size_case sizes[] = {{1, 1}, {5, 3}, {7, 9}, {33, 17}, {70, 41}};
// Radius 40 reaches past both edges of every size up to 33x17.
const int radii[] = {1, 2, 5, 40};
// Eight workers is more than the row count of the three smallest sizes, so some workers must end
// up with no rows.
const int worker_counts[] = {1, 3, 8};

// Builds the failure label, for example "both 33x17 r=5 workers=3 avx2".
QByteArray context_of(const char* kind, int w, int h, int r, int workers, isa set)
{
    return QByteArray(kind) + " " + QByteArray::number(w) + "x" + QByteArray::number(h) +
        " r=" + QByteArray::number(r) + " workers=" + QByteArray::number(workers) + " " + name_of(set);
}

// Runs a body on a fresh image of kind Image and returns the pixels.
template <class Image, class Body>
picture run_body(const picture& input, Body body)
{
    Image img = make_image<Image>(input);
    body(img);
    return read_image(img, input.bpp);
}

} // namespace

class tst_filters : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, even one that stopped at a failed check, so neither a forced
    // SSE2 path nor a worker count carries over to the next test.
    void cleanup()
    {
        ost::detail::force_no_avx2(false);
        ost::option_registry::remove_value("custom_core_count");
    }

    // Each _data slot fills Qt's data table, and the slot of the same name without the suffix runs
    // once per row.
    void box_blur_bodies_match_reference_data();
    void box_blur_bodies_match_reference();
    void blur_transparent_bodies_match_reference_data();
    void blur_transparent_bodies_match_reference();
    void shrink_bodies_match_reference_data();
    void shrink_bodies_match_reference();
    void huge_radii_match_reference_data();
    void huge_radii_match_reference();

    void blur_transparent_cases_data();
    void blur_transparent_cases();
    void shrink_cases_data();
    void shrink_cases();
    void uniform_images_data();
    void uniform_images();
    void opaque_images_in_single_precision();

    void dispatchers_check_before_radius();
    void dispatchers_follow_probe();
    void one_pass_keeps_metadata();
    void crossbreed_detaches_before_writing();
    void two_threads_filter_at_once();
    void sizes_changing_between_calls();

    void kernels_stay_in_bounds();
    void shadow_avx2_kernels_exact();

    void shadow_sse2_body_exact_data();
    void shadow_sse2_body_exact();
    void shadow_avx2_body_within_tolerance();
    void shadow_cases();

    void entry_points_data();
    void entry_points();
    void entry_points_shadow();
};

// ---- box blur ---------------------------------------------------------------

void tst_filters::box_blur_bodies_match_reference_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bpp");
    // Five sizes × two depths gives ten rows.
    for (const size_case& s : sizes)
        for (int bpp : {1, 4})
            QTest::addRow("%dx%d bpp%d", s.width, s.height, bpp) << s.width << s.height << bpp;
}

void tst_filters::box_blur_bodies_match_reference()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bpp);
    // The seed comes from the row's values, so each row gets a different but repeatable picture.
    // For 5x3 at bpp 4 it is 5×131 + 3×7 + 4 = 680.
    const picture input = reference::random_picture(width, height, bpp, unsigned(width * 131 + height * 7 + bpp));
    // Both passes, rows only, or columns only. The case with neither pass is checked in
    // dispatchers_check_before_radius.
    struct pass
    {
        bool rows, columns;
    };
    for (isa set : instruction_sets_here())
        for (int workers : worker_counts) {
            // The reference receives the same instruction set and worker count the body runs with,
            // and the comparison is exact.
            set_workers(workers);
            for (int r : radii)
                for (pass p : {pass{true, true}, pass{true, false}, pass{false, true}}) {
                    const picture want = reference::box_blur(input, r, p.rows, p.columns, set, workers);
                    const QByteArray context = context_of(p.rows && p.columns ? "both" : (p.rows ? "rows" : "columns"),
                                                          width, height, r, workers, set);
                    const bool avx2 = set == isa::avx2;
                    // One-byte images have a single body. Four-byte images have one body per
                    // storage kind, and both must match the same reference.
                    if (bpp == 1) {
                        COMPARE_PICTURES(run_body<simple1>(input,
                                                           [&](simple1& img) {
                                                               avx2
                                                                   ? ost::blur_box_bpp1_avx2(img, r, p.rows, p.columns)
                                                                   : ost::blur_box_bpp1_sse2(img, r, p.rows, p.columns);
                                                           }),
                                         want, "simple1 " + context);
                    } else {
                        COMPARE_PICTURES(
                            run_body<simple4>(input,
                                              [&](simple4& img) {
                                                  avx2 ? ost::blur_box_bpp4_avx2_simple4(img, r, p.rows, p.columns)
                                                       : ost::blur_box_bpp4_sse2_simple4(img, r, p.rows, p.columns);
                                              }),
                            want, "simple4 " + context);
                        COMPARE_PICTURES(run_body<crossbreed>(
                                             input,
                                             [&](crossbreed& img) {
                                                 avx2 ? ost::blur_box_bpp4_avx2_crossbreed(img, r, p.rows, p.columns)
                                                      : ost::blur_box_bpp4_sse2_crossbreed(img, r, p.rows, p.columns);
                                             }),
                                         want, "crossbreed " + context);
                    }
                }
        }
}

// ---- blur of transparent neighbours -------------------------------------------

void tst_filters::blur_transparent_bodies_match_reference_data()
{
    // Reuses the box blur table, so the columns and rows are identical.
    box_blur_bodies_match_reference_data();
}

void tst_filters::blur_transparent_bodies_match_reference()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bpp);
    // a third of the values zero, so both guards are exercised
    picture input = reference::random_picture(width, height, bpp, unsigned(width * 17 + height + bpp), 33);
    // Overwrites the first third of the bytes with 255. For 33x17 at bpp 1 that is 561 / 3 = 187
    // bytes: five full rows and 22 bytes of the sixth. At bpp 4 every channel of those pixels,
    // alpha included, becomes 255.
    for (int i = 0; i < int(input.bytes.size()) / 3; ++i)
        input.bytes[std::size_t(i)] = 255; // and an opaque block at the top
    for (isa set : instruction_sets_here())
        for (int workers : worker_counts) {
            set_workers(workers);
            for (int r : radii) {
                const picture want = reference::blur_transparent(input, r, set, workers);
                const QByteArray context = context_of("blur_transparent", width, height, r, workers, set);
                const bool avx2 = set == isa::avx2;
                if (bpp == 1) {
                    COMPARE_PICTURES(
                        run_body<simple1>(input,
                                          [&](simple1& img) {
                                              avx2 ? ost::blur_transparent_adjacent_bpp1_avx2_simple1(img, r)
                                                   : ost::blur_transparent_adjacent_bpp1_sse2_simple1(img, r);
                                          }),
                        want, "simple1 " + context);
                } else {
                    COMPARE_PICTURES(
                        run_body<simple4>(input,
                                          [&](simple4& img) {
                                              avx2 ? ost::blur_transparent_adjacent_bpp4_avx2_simple4(img, r)
                                                   : ost::blur_transparent_adjacent_bpp4_sse2_simple4(img, r);
                                          }),
                        want, "simple4 " + context);
                    COMPARE_PICTURES(
                        run_body<crossbreed>(input,
                                             [&](crossbreed& img) {
                                                 avx2 ? ost::blur_transparent_adjacent_bpp4_avx2_crossbreed(img, r)
                                                      : ost::blur_transparent_adjacent_bpp4_sse2_crossbreed(img, r);
                                             }),
                        want, "crossbreed " + context);
                    // the four-byte shrink computes the same
                    COMPARE_PICTURES(run_body<simple4>(input,
                                                       [&](simple4& img) {
                                                           avx2
                                                               ? ost::shrink_from_transparent_bpp4_avx2_simple4(img, r)
                                                               : ost::shrink_from_transparent_bpp4_sse2_simple4(img, r);
                                                       }),
                                     want, "shrink simple4 " + context);
                    COMPARE_PICTURES(
                        run_body<crossbreed>(input,
                                             [&](crossbreed& img) {
                                                 avx2 ? ost::shrink_from_transparent_bpp4_avx2_crossbreed(img, r)
                                                      : ost::shrink_from_transparent_bpp4_sse2_crossbreed(img, r);
                                             }),
                        want, "shrink crossbreed " + context);
                }
            }
        }
}

// ---- shrink -----------------------------------------------------------------

void tst_filters::shrink_bodies_match_reference_data()
{
    // Only the one-byte shrink is compared here. The four-byte shrink is compared against the
    // transparent blur above.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (const size_case& s : sizes)
        QTest::addRow("%dx%d", s.width, s.height) << s.width << s.height;
}

void tst_filters::shrink_bodies_match_reference()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // sparse zeros, so that something survives the small radii
    picture input = reference::random_picture(width, height, 1, unsigned(width * 5 + height), 0);
    // Replaces every byte. Indices chosen by the multiplicative test become 0, and the rest map
    // into 1..255 through 1 + v % 255, so both 0 and 255 become 1. Index 0 is always chosen, so
    // the image always holds at least one zero.
    for (std::size_t i = 0; i < input.bytes.size(); ++i)
        input.bytes[i] = (i * 2654435761u) % 97 == 0 ? 0 : std::uint8_t(1 + input.bytes[i] % 255);
    for (isa set : instruction_sets_here())
        for (int workers : worker_counts) {
            set_workers(workers);
            for (int r : radii) {
                // The shrink reference takes neither an instruction set nor a worker count.
                const picture want = reference::shrink(input, r);
                COMPARE_PICTURES(run_body<simple1>(input,
                                                   [&](simple1& img) {
                                                       set == isa::avx2
                                                           ? ost::shrink_from_transparent_bpp1_avx2_simple1(img, r)
                                                           : ost::shrink_from_transparent_bpp1_sse2_simple1(img, r);
                                                   }),
                                 want, context_of("shrink", width, height, r, workers, set));
            }
        }
}

// ---- radii near INT_MAX ---------------------------------------------------------

// Every radius has a result: positions beyond int and window sums beyond 32
// bits (255 x (2r + 1) passes INT_MAX above r = 4,210,751) are computed
// exactly, and the pixels the vector code would compute keep its rounding.
void tst_filters::huge_radii_match_reference_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("bpp");
    // Tests both sides of the vector radius limit, a radius past 4,210,751, and the two largest
    // ints. At INT_MAX the window width 2r + 1 = 4,294,967,295 does not fit in an int.
    for (int r : {ost::filter_detail::max_vector_radius, ost::filter_detail::max_vector_radius + 1, 5000000,
                  INT_MAX - 1, INT_MAX})
        for (int bpp : {1, 4})
            QTest::addRow("r=%d bpp%d", r, bpp) << r << bpp;
}

void tst_filters::huge_radii_match_reference()
{
    QFETCH(int, radius);
    QFETCH(int, bpp);
    const int r = radius;
    // The size list leaves out 7x9, to keep these large-radius runs short.
    const size_case huge_sizes[] = {{1, 1}, {5, 3}, {33, 17}, {70, 41}};
    for (const size_case& s : huge_sizes) {
        picture input = reference::random_picture(s.width, s.height, bpp, unsigned(s.width + 3 * s.height + bpp), 20);
        // Half the bytes are opaque and the rest come from the generator with its argument 20.
        for (int i = 0; i < int(input.bytes.size()) / 2; ++i)
            input.bytes[std::size_t(i)] = 255;
        for (isa set : instruction_sets_here())
            for (int workers : {1, 3}) {
                set_workers(workers);
                const bool avx2 = set == isa::avx2;
                const QByteArray context = context_of("huge", s.width, s.height, r, workers, set);
                struct pass
                {
                    bool rows, columns;
                };
                // At bpp 1 the box blur is checked on simple1, at bpp 4 only on crossbreed.
                for (pass p : {pass{true, true}, pass{true, false}, pass{false, true}}) {
                    const picture want = reference::box_blur(input, r, p.rows, p.columns, set, workers);
                    if (bpp == 1)
                        COMPARE_PICTURES(run_body<simple1>(input,
                                                           [&](simple1& img) {
                                                               avx2
                                                                   ? ost::blur_box_bpp1_avx2(img, r, p.rows, p.columns)
                                                                   : ost::blur_box_bpp1_sse2(img, r, p.rows, p.columns);
                                                           }),
                                         want, "box " + context);
                    else
                        COMPARE_PICTURES(run_body<crossbreed>(
                                             input,
                                             [&](crossbreed& img) {
                                                 avx2 ? ost::blur_box_bpp4_avx2_crossbreed(img, r, p.rows, p.columns)
                                                      : ost::blur_box_bpp4_sse2_crossbreed(img, r, p.rows, p.columns);
                                             }),
                                         want, "box " + context);
                }
                // Computed once and used both for the transparent blur and, at bpp 4, for the
                // four-byte shrink.
                const picture soft = reference::blur_transparent(input, r, set, workers);
                if (bpp == 1) {
                    COMPARE_PICTURES(
                        run_body<simple1>(input,
                                          [&](simple1& img) {
                                              avx2 ? ost::blur_transparent_adjacent_bpp1_avx2_simple1(img, r)
                                                   : ost::blur_transparent_adjacent_bpp1_sse2_simple1(img, r);
                                          }),
                        soft, "transparent " + context);
                    COMPARE_PICTURES(run_body<simple1>(input,
                                                       [&](simple1& img) {
                                                           avx2
                                                               ? ost::shrink_from_transparent_bpp1_avx2_simple1(img, r)
                                                               : ost::shrink_from_transparent_bpp1_sse2_simple1(img, r);
                                                       }),
                                     reference::shrink(input, r), "shrink " + context);
                } else {
                    COMPARE_PICTURES(
                        run_body<simple4>(input,
                                          [&](simple4& img) {
                                              avx2 ? ost::blur_transparent_adjacent_bpp4_avx2_simple4(img, r)
                                                   : ost::blur_transparent_adjacent_bpp4_sse2_simple4(img, r);
                                          }),
                        soft, "transparent " + context);
                    COMPARE_PICTURES(
                        run_body<crossbreed>(input,
                                             [&](crossbreed& img) {
                                                 avx2 ? ost::shrink_from_transparent_bpp4_avx2_crossbreed(img, r)
                                                      : ost::shrink_from_transparent_bpp4_sse2_crossbreed(img, r);
                                             }),
                        soft, "shrink " + context);
                }
            }
    }
}

// ---- the worked examples -------------------------------------------------------

void tst_filters::blur_transparent_cases_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("input");
    QTest::addColumn<QVector<int>>("expected"); // bytes, or alphas
    // The same row 0 255 255 gives 0 85 255 at one byte but 0 0 255 in alpha, and a single 100
    // gives 0 against 100, so the two depths are expected to behave differently.
    QTest::newRow("one byte 0 255 255") << 1 << 1 << 3 << QVector<int>{0, 255, 255} << QVector<int>{0, 85, 255};
    QTest::newRow("four bytes 0 255 255") << 4 << 1 << 3 << QVector<int>{0, 255, 255} << QVector<int>{0, 0, 255};
    QTest::newRow("one byte single 100") << 1 << 1 << 1 << QVector<int>{100} << QVector<int>{0};
    QTest::newRow("four bytes single 100") << 4 << 1 << 1 << QVector<int>{100} << QVector<int>{100};
    // A lone 255 surrounded by zeros vanishes at one byte but survives at four.
    QTest::newRow("one byte isolated") << 1 << 1 << 3 << QVector<int>{0, 0, 0, 0, 255, 0, 0, 0, 0}
                                       << QVector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("four bytes isolated") << 4 << 1 << 3 << QVector<int>{0, 0, 0, 0, 255, 0, 0, 0, 0}
                                         << QVector<int>{0, 0, 0, 0, 255, 0, 0, 0, 0};
    QTest::newRow("one byte block") << 1 << 2 << 6 << QVector<int>{0, 0, 0,   0,   0,   0,   0, 0, 255, 255, 255, 255,
                                                                   0, 0, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255}
                                    << QVector<int>{0, 0, 0, 0,  0,   0,   0, 0, 0,  0,   51,  51,
                                                    0, 0, 0, 71, 153, 153, 0, 0, 51, 153, 255, 255};
    // Three bands of w pixels each, 255 then 0 then 255, at radius 1. Each non-zero value should
    // become 85 and the zero band stay 0, for both depths. For example, w = 5 gives 15 values over
    // three rows.
    for (int w : {1, 5, 40})
        for (int bpp : {1, 4}) {
            QVector<int> in, out;
            for (int v : {255, 0, 255})
                for (int x = 0; x < w; ++x) {
                    in << v;
                    out << (v ? 85 : 0);
                }
            QTest::addRow("255 0 255 rows, %d wide, bpp%d", w, bpp) << bpp << 1 << w << in << out;
        }
}

void tst_filters::blur_transparent_cases()
{
    QFETCH(int, bpp);
    QFETCH(int, radius);
    QFETCH(int, width);
    QFETCH(QVector<int>, input);
    QFETCH(QVector<int>, expected);
    // The height is the value count divided by the width. The block row, for example, gives 24 / 6
    // = 4 rows.
    picture in(width, input.size() / width, bpp);
    for (int i = 0; i < input.size(); ++i) {
        const int x = i % width, y = i / width;
        if (bpp == 1) {
            in.at(x, y) = std::uint8_t(input[i]);
        } else {
            // At four bytes the tested value goes into alpha. The colour channels get i+1 to i+3,
            // so any change to them is seen by the colour check below.
            in.at(x, y, 0) = std::uint8_t(i + 1);
            in.at(x, y, 1) = std::uint8_t(i + 2);
            in.at(x, y, 2) = std::uint8_t(i + 3);
            in.at(x, y, 3) = std::uint8_t(input[i]);
        }
    }
    for (isa set : instruction_sets_here())
        for (int workers : {1, 3}) {
            set_workers(workers);
            // Forcing SSE2 makes the image method dispatch to the SSE2 bodies. It is reset right
            // after the run because the AVX2 pass that follows does not clear it.
            if (set == isa::sse2)
                ost::detail::force_no_avx2(true);
            picture got;
            if (bpp == 1) {
                simple1 img = make_image<simple1>(in);
                img.blur_transparent_adjacent(radius);
                got = read_image(img, 1);
            } else {
                crossbreed img = make_image<crossbreed>(in);
                img.blur_transparent_adjacent(radius);
                got = read_image(img, 4);
            }
            ost::detail::force_no_avx2(false);
            for (int i = 0; i < expected.size(); ++i) {
                const int x = i % width, y = i / width;
                // Checks channel 0 at one byte and alpha at four.
                QCOMPARE(int(got.at(x, y, bpp == 1 ? 0 : 3)), expected[i]);
                if (bpp == 4)
                    for (int c = 0; c < 3; ++c)
                        QCOMPARE(got.at(x, y, c), in.at(x, y, c));
            }
        }
}

void tst_filters::shrink_cases_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("input");
    QTest::addColumn<QVector<int>>("expected");
    // At radius 1 the zero spreads one pixel, so 5 becomes 0 while 7 and 9 stay.
    QTest::newRow("0 5 7 9") << 4 << QVector<int>{0, 5, 7, 9} << QVector<int>{0, 0, 7, 9};
    // A 5x4 image whose last pixel is zero. Its 3x3 neighbourhood inside the image is the pixels
    // at indices 13, 14, 18 and 19, which all become 0.
    QTest::newRow("corner zero") << 5 << QVector<int>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0}
                                 << QVector<int>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 9, 9, 9, 0, 0};
    QTest::newRow("centre zero") << 3 << QVector<int>{255, 255, 255, 255, 0, 255, 255, 255, 255} << QVector<int>(9, 0);
    QTest::newRow("no zero") << 3 << QVector<int>{1, 2, 3, 4, 5, 6} << QVector<int>{1, 2, 3, 4, 5, 6};
}

void tst_filters::shrink_cases()
{
    QFETCH(int, width);
    QFETCH(QVector<int>, input);
    QFETCH(QVector<int>, expected);
    picture in(width, input.size() / width, 1);
    for (int i = 0; i < input.size(); ++i)
        in.bytes[std::size_t(i)] = std::uint8_t(input[i]);
    for (isa set : instruction_sets_here())
        for (int r : {1, 40}) {
            // The expected values hold for radius 1. Radius 40 is run only on the image without
            // zeros, which must stay unchanged.
            if (r == 40 && QByteArray(QTest::currentDataTag()) != "no zero")
                continue;
            if (set == isa::sse2)
                ost::detail::force_no_avx2(true);
            simple1 img = make_image<simple1>(in);
            img.shrink_from_transparent(r);
            ost::detail::force_no_avx2(false);
            const picture got = read_image(img, 1);
            for (int i = 0; i < expected.size(); ++i)
                QCOMPARE(int(got.bytes[std::size_t(i)]), expected[i]);
        }
}

void tst_filters::uniform_images_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("value");
    // Two depths × seven radii × seven values gives 98 rows.
    for (int bpp : {1, 4})
        for (int r : {1, 2, 5, 40, 100, 5000000, INT_MAX})
            for (int v : {0, 1, 77, 128, 200, 254, 255})
                QTest::addRow("bpp%d r=%d v=%d", bpp, r, v) << bpp << r << v;
}

// A uniform image stays uniform under the box blur: on the SIMD path
// round(S x f) is the value; the scalar paths may truncate one level below.
void tst_filters::uniform_images()
{
    QFETCH(int, bpp);
    QFETCH(int, radius);
    QFETCH(int, value);
    picture in(33, 17, bpp);
    // Every byte, including alpha at four bytes, gets the same value.
    std::fill(in.bytes.begin(), in.bytes.end(), std::uint8_t(value));
    for (isa set : instruction_sets_here()) {
        set_workers(3);
        const picture want = reference::box_blur(in, radius, true, true, set, 3);
        picture got = bpp == 1 ? run_body<simple1>(in,
                                                   [&](simple1& img) {
                                                       set == isa::avx2
                                                           ? ost::blur_box_bpp1_avx2(img, radius, true, true)
                                                           : ost::blur_box_bpp1_sse2(img, radius, true, true);
                                                   })
                               : run_body<simple4>(in, [&](simple4& img) {
                                     set == isa::avx2 ? ost::blur_box_bpp4_avx2_simple4(img, radius, true, true)
                                                      : ost::blur_box_bpp4_sse2_simple4(img, radius, true, true);
                                 });
        COMPARE_PICTURES(got, want, name_of(set));
        for (std::uint8_t b : got.bytes)
            QVERIFY(b == value || b == value - 1);
    }
}

// Single precision decides: an opaque one-byte image keeps 255 at radius 1 but
// drops to 252 at radius 20; an opaque four-byte image at radius 9 ends at 253
// where both passes truncate and keeps 255 where both round.
void tst_filters::opaque_images_in_single_precision()
{
    // A single worker, so these figures do not depend on band splitting.
    set_workers(1);
    picture grey(40, 20, 1);
    std::fill(grey.bytes.begin(), grey.bytes.end(), std::uint8_t(255));
    for (isa set : instruction_sets_here())
        for (int r : {1, 20}) {
            const picture got = run_body<simple1>(grey, [&](simple1& img) {
                set == isa::avx2 ? ost::blur_transparent_adjacent_bpp1_avx2_simple1(img, r)
                                 : ost::blur_transparent_adjacent_bpp1_sse2_simple1(img, r);
            });
            for (std::uint8_t b : got.bytes)
                QCOMPARE(int(b), r == 1 ? 255 : 252);
        }
    picture narrow(15, 12, 4); // narrower than 16: every column per pixel
    std::fill(narrow.bytes.begin(), narrow.bytes.end(), std::uint8_t(255));
    const picture truncated =
        run_body<simple4>(narrow, [](simple4& img) { ost::blur_transparent_adjacent_bpp4_sse2_simple4(img, 9); });
    // Starting at 3 and stepping by 4 checks only the alpha bytes.
    for (std::size_t i = 3; i < truncated.bytes.size(); i += 4)
        QCOMPARE(int(truncated.bytes[i]), 253);
    if (has_avx2()) {
        // rows 0-31 in 8-row groups (the last group starts at 8 x floor(39/8) - 8),
        // every column in a vector; rows 0-22 see only grouped rows
        picture square(32, 40, 4);
        std::fill(square.bytes.begin(), square.bytes.end(), std::uint8_t(255));
        const picture rounded =
            run_body<simple4>(square, [](simple4& img) { ost::blur_transparent_adjacent_bpp4_avx2_simple4(img, 9); });
        // Checks only rows 0 to 22, per the grouping described above.
        for (int y = 0; y <= 22; ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(int(rounded.at(x, y, 3)), 255);
    }
}

// ---- dispatch ------------------------------------------------------------------

void tst_filters::dispatchers_check_before_radius()
{
    crossbreed null_image; // no pixels: depth 0, not four bytes per pixel
    try {
        // Radius 0 is shown below to leave images unchanged, so this exception can only come from
        // the depth check made before the radius is looked at.
        ost::blur_box_bpp4(null_image, 0, true, true);
        QFAIL("no assertion");
    } catch (const std::string& text) {
        // rfind with position 0 is a starts-with test. The text must also name the function and
        // the image type, and end with a newline.
        QVERIFY(text.rfind("assert \"img.bytes_per_pixel()==4\" failed at ", 0) == 0);
        QVERIFY(text.find("blur_box_bpp4") != std::string::npos);
        QVERIFY(text.find("image_crossbreed") != std::string::npos);
        QVERIFY(text.back() == '\n');
    }
    QVERIFY_EXCEPTION_THROWN(ost::blur_transparent_adjacent_bpp4(null_image, -1), std::string);
    QVERIFY_EXCEPTION_THROWN(ost::shrink_from_transparent_bpp4(null_image, 0), std::string);

    const picture in = reference::random_picture(9, 5, 1, 3);
    // Zero and negative radii run through all three one-byte dispatchers on the same image, which
    // must still equal the input afterwards.
    for (int r : {0, -3}) {
        simple1 img = make_image<simple1>(in);
        ost::blur_box_bpp1(img, r, true, true);
        ost::blur_transparent_adjacent_bpp1(img, r);
        ost::shrink_from_transparent_bpp1(img, r);
        COMPARE_PICTURES(read_image(img, 1), in, "radius " + QByteArray::number(r));
    }
    simple1 img = make_image<simple1>(in);
    // A positive radius with both passes off must also leave the pixels unchanged.
    ost::blur_box_bpp1(img, 3, false, false);
    COMPARE_PICTURES(read_image(img, 1), in, "no pass");
}

void tst_filters::dispatchers_follow_probe()
{
    const picture in = reference::random_picture(70, 41, 1, 11);
    set_workers(3);
    for (isa set : instruction_sets_here()) {
        // The forced flag picks the path the dispatcher takes, and the result must match that
        // instruction set's reference exactly.
        ost::detail::force_no_avx2(set == isa::sse2);
        simple1 img = make_image<simple1>(in);
        ost::blur_box_bpp1(img, 2, true, true);
        COMPARE_PICTURES(read_image(img, 1), reference::box_blur(in, 2, true, true, set, 3), name_of(set));
    }
}

void tst_filters::one_pass_keeps_metadata()
{
    const picture in = reference::random_picture(20, 10, 4, 5);
    // Pass 0 blurs rows only and pass 1 columns only.
    for (int pass = 0; pass < 2; ++pass) {
        crossbreed img = make_image<crossbreed>(in);
        // The metadata is set before the blur and must come through the one-pass blur unchanged,
        // with is_tiff still false.
        img.exif_tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 90 CW");
        img.is_jpeg = true;
        img.is_raw = true;
        img.box_blur(2, pass == 0, pass == 1);
        QCOMPARE(img.exif_tags.size(), std::size_t(1));
        QCOMPARE(img.exif_tags[QStringLiteral("Orientation")], QStringLiteral("Rotate 90 CW"));
        QVERIFY(img.is_jpeg && img.is_raw && !img.is_tiff);
        const isa set = has_avx2() ? isa::avx2 : isa::sse2;
        // No worker count is set here, so the reference uses the count the model itself reports.
        const int workers = ost::detail::band_worker_count();
        COMPARE_PICTURES(read_image(img, 4), reference::box_blur(in, 2, pass == 0, pass == 1, set, workers),
                         "one pass");
    }
}

void tst_filters::crossbreed_detaches_before_writing()
{
    const picture in = reference::random_picture(40, 12, 4, 8);
    crossbreed img = make_image<crossbreed>(in);
    img.exif_tags.clear();
    // A deep copy of the starting pixels, for the final check that something was written.
    const QImage before = static_cast<const QImage&>(img).copy();
    for (int step = 0; step < 4; ++step) {
        // The copy shares the image's pixel data. If a filter wrote without first detaching, this
        // copy would change and no longer equal its own deep copy.
        const QImage sharer = static_cast<const QImage&>(img); // shares the pixels
        const QImage expected = sharer.copy();
        switch (step) {
        case 0:
            img.box_blur(3, true, true);
            break;
        case 1:
            img.blur_transparent_adjacent(2);
            break;
        case 2:
            img.shadow_artificial(1.5f, 0.05f, 0.05f, 0.1f, 0.05f);
            break;
        default:
            img.box_blur(1, false, true);
            break;
        }
        QCOMPARE(sharer, expected);
    }
    // Shows that the filters really did write, so the sharer checks above could not pass merely
    // because nothing happened.
    QVERIFY(static_cast<const QImage&>(img) != before);
}

void tst_filters::two_threads_filter_at_once()
{
    const picture first = reference::random_picture(70, 41, 1, 21);
    const picture second = reference::random_picture(70, 41, 4, 22, 30);
    set_workers(3);
    const isa set = has_avx2() ? isa::avx2 : isa::sse2;
    // Both expected results are computed before the threads start. Each thread chains two filters
    // on its own image.
    const picture want_first =
        reference::box_blur(reference::box_blur(first, 5, true, true, set, 3), 2, true, true, set, 3);
    const picture want_second =
        reference::blur_transparent(reference::box_blur(second, 3, true, true, set, 3), 2, set, 3);
    for (int round = 0; round < 10; ++round) {
        picture got_first, got_second;
        // Each thread owns its image and writes only its own result. join() makes those writes
        // visible before the comparisons.
        std::thread one([&] {
            simple1 img = make_image<simple1>(first);
            img.box_blur(5, true, true);
            img.box_blur(2, true, true);
            got_first = read_image(img, 1);
        });
        std::thread two([&] {
            crossbreed img = make_image<crossbreed>(second);
            img.box_blur(3, true, true);
            img.blur_transparent_adjacent(2);
            got_second = read_image(img, 4);
        });
        one.join();
        two.join();
        COMPARE_PICTURES(got_first, want_first, "first thread");
        COMPARE_PICTURES(got_second, want_second, "second thread");
    }
}

// The temporary's memory outlives a call: what a larger, wider or taller
// image left in it must never show in the next one.
void tst_filters::sizes_changing_between_calls()
{
    // The sequence goes from large to small, to tall and narrow, to one pixel, to wide and short,
    // and back, so each size follows one that is larger in some dimension.
    const size_case sequence[] = {{70, 41}, {33, 17}, {7, 90}, {1, 1}, {90, 7}, {70, 41}, {41, 70}};
    set_workers(3);
    const isa set = has_avx2() ? isa::avx2 : isa::sse2;
    const bool avx2 = set == isa::avx2;
    unsigned seed = 40;
    for (const size_case& s : sequence)
        for (bool columns : {true, false}) {
            const QByteArray context = context_of(columns ? "both" : "rows", s.width, s.height, 3, 3, set);
            // The pre-increment gives every picture its own seed.
            const picture grey = reference::random_picture(s.width, s.height, 1, ++seed);
            COMPARE_PICTURES(run_body<simple1>(grey,
                                               [&](simple1& img) {
                                                   avx2 ? ost::blur_box_bpp1_avx2(img, 3, true, columns)
                                                        : ost::blur_box_bpp1_sse2(img, 3, true, columns);
                                               }),
                             reference::box_blur(grey, 3, true, columns, set, 3), "grey " + context);
            const picture colour = reference::random_picture(s.width, s.height, 4, ++seed);
            COMPARE_PICTURES(run_body<simple4>(colour,
                                               [&](simple4& img) {
                                                   avx2 ? ost::blur_box_bpp4_avx2_simple4(img, 3, true, columns)
                                                        : ost::blur_box_bpp4_sse2_simple4(img, 3, true, columns);
                                               }),
                             reference::box_blur(colour, 3, true, columns, set, 3), "colour " + context);
        }
}

// ---- kernels on exactly sized buffers --------------------------------------------

namespace
{

// A plane over its own heap block of exactly height x stride bytes.
struct exact_plane
{
    // Owns the bytes. The plane below only views them.
    std::unique_ptr<unsigned char[]> block;
    ost::filter_plane plane;
    exact_plane(int w, int h, int bpp, int padding = 0)
    {
        // For example, w = 5, bpp 1 and padding 2 give a stride of 7 and a block of 7 × h bytes
        // with nothing after the last row's padding, so any access past it leaves the allocation.
        // The trailing () zero-initialises the block.
        const std::ptrdiff_t stride = std::ptrdiff_t(w) * bpp + padding;
        block.reset(new unsigned char[std::size_t(stride) * std::size_t(h)]());
        plane = ost::filter_plane{block.get(), w, h, stride};
    }
    // Copies only width × bpp bytes of each row, so the padding stays zero.
    void load(const picture& p)
    {
        for (int y = 0; y < p.height; ++y)
            std::memcpy(plane.row(y), &p.bytes[std::size_t(y) * p.width * p.bpp], std::size_t(p.width) * p.bpp);
    }
    picture read(int bpp) const
    {
        picture p(plane.width, plane.height, bpp);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(&p.bytes[std::size_t(y) * p.width * bpp], plane.row(y), std::size_t(p.width) * bpp);
        return p;
    }
};

using row_kernel = void (*)(const ost::filter_plane&, const ost::filter_plane&, int, int, int);
using column_kernel = void (*)(const ost::filter_plane&, const ost::filter_plane&, int, int, int, int, int);

// The row pass goes from the image into the temporary, one call per band of rows. The column pass
// goes from the temporary back into the image, one call per band of columns, each covering rows 0
// to h-1.
picture run_kernels(const picture& in, int r, row_kernel rows, column_kernel columns, int row_workers, int workers,
                    int padding)
{
    exact_plane image(in.width, in.height, in.bpp, padding);
    exact_plane temporary(in.width, in.height, in.bpp, padding);
    image.load(in);
    for (reference::band b : reference::cut(0, in.height - 1, row_workers))
        rows(image.plane, temporary.plane, r, b.first, b.last);
    for (reference::band b : reference::cut(0, in.width - 1, workers))
        columns(temporary.plane, image.plane, r, b.first, b.last, 0, in.height - 1);
    return image.read(in.bpp);
}

} // namespace

void tst_filters::kernels_stay_in_bounds()
{
    const int r = 2;
    const int workers = 3;
    for (isa set : instruction_sets_here()) {
        const bool avx2 = set == isa::avx2;
        // Every size from 1x1 to 70x17: 70 × 17 = 1190 sizes per instruction set.
        for (int h = 1; h <= 17; ++h)
            for (int w = 1; w <= 70; ++w) {
                const QByteArray context = context_of("bounds", w, h, r, workers, set);
                // Padding is 0 to 2 bytes and applies only to one-byte planes. For example, w = 5,
                // h = 3 gives 8 % 3 = 2.
                const int padding = (w + h) % 3; // an 8-bit FreeImage scan line may be longer than its width
                for (int bpp : {1, 4}) {
                    picture in = reference::random_picture(w, h, bpp, unsigned(w * 100 + h), 25);
                    const picture box = run_kernels(
                        in, r,
                        bpp == 1 ? (avx2 ? ost::blur_box_rows_bpp1_avx2 : ost::blur_box_rows_bpp1_sse2)
                                 : (avx2 ? ost::blur_box_rows_bpp4_avx2 : ost::blur_box_rows_bpp4_sse2),
                        bpp == 1 ? (avx2 ? ost::blur_box_columns_bpp1_avx2 : ost::blur_box_columns_bpp1_sse2)
                                 : (avx2 ? ost::blur_box_columns_bpp4_avx2 : ost::blur_box_columns_bpp4_sse2),
                        bpp == 4 ? 1 : workers, workers, bpp == 1 ? padding : 0);
                    COMPARE_PICTURES(box, reference::box_blur(in, r, true, true, set, workers), "box " + context);
                    const picture soft = run_kernels(
                        in, r,
                        bpp == 1 ? (avx2 ? ost::blur_transparent_rows_bpp1_avx2 : ost::blur_transparent_rows_bpp1_sse2)
                                 : (avx2 ? ost::blur_transparent_rows_bpp4_avx2 : ost::blur_transparent_rows_bpp4_sse2),
                        bpp == 1
                            ? (avx2 ? ost::blur_transparent_columns_bpp1_avx2 : ost::blur_transparent_columns_bpp1_sse2)
                            : (avx2 ? ost::blur_transparent_columns_bpp4_avx2
                                    : ost::blur_transparent_columns_bpp4_sse2),
                        workers, workers, bpp == 1 ? padding : 0);
                    COMPARE_PICTURES(soft, reference::blur_transparent(in, r, set, workers), "transparent " + context);
                    if (bpp == 1) {
                        // Only the one-byte shrink has kernels here.
                        const picture shrunk =
                            run_kernels(in, r, avx2 ? ost::shrink_rows_bpp1_avx2 : ost::shrink_rows_bpp1_sse2,
                                        avx2 ? ost::shrink_columns_bpp1_avx2 : ost::shrink_columns_bpp1_sse2, workers,
                                        workers, padding);
                        COMPARE_PICTURES(shrunk, reference::shrink(in, r), "shrink " + context);
                    }
                }
            }
    }
}

// The AVX2 strength, subtract and apply kernels: a scalar head up to the next
// 32-byte boundary, blocks, a scalar tail; modelled here from the addresses.
void tst_filters::shadow_avx2_kernels_exact()
{
    if (!has_avx2())
        QSKIP("no AVX2 on this processor");
    const float strength = 1.7f;
    // Offsets 0, 5, …, 30 place the band starts at many positions relative to a 32-byte boundary.
    for (int offset = 0; offset < 32; offset += 5)
        for (int w : {1, 3, 7, 31, 33, 70})
            for (int h : {1, 2, 5, 9}) {
                const std::size_t n = std::size_t(w) * h;
                // one-byte planes starting `offset` bytes after a 32-byte boundary
                std::unique_ptr<unsigned char[]> shade_block(new unsigned char[n + 64]);
                // n + 64 bytes leaves room for up to 31 bytes of rounding plus an offset of up to
                // 31.
                std::unique_ptr<unsigned char[]> mask_block(new unsigned char[n + 64]);
                // Rounds the pointer up to the next multiple of 32, then adds the offset. An
                // address ending in 0x05 moves to the next 0x20 boundary plus off.
                auto aligned = [](unsigned char* p, int off) {
                    return reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(p) + 31) &
                                                            ~std::uintptr_t(31)) +
                        off;
                };
                unsigned char* shade = aligned(shade_block.get(), offset);
                // The mask sits at a different offset, for example (5 × 7) % 32 = 3, so the two
                // planes are not aligned alike.
                unsigned char* mask = aligned(mask_block.get(), (offset * 7) % 32);
                const picture values = reference::random_picture(w, h, 1, unsigned(offset + w * 10 + h));
                const picture cover = reference::random_picture(w, h, 1, unsigned(offset + w * 10 + h + 1));
                // The stride equals the width, so a band is one contiguous run: start = first × w
                // bytes, count = rows × w.
                const ost::filter_plane shade_plane{shade, w, h, w};
                const ost::filter_plane mask_plane{mask, w, h, w};
                // Each band runs on a fresh copy, and every byte outside it must come out
                // unchanged.
                for (const reference::band b : reference::cut(0, h - 1, 3)) {
                    // strength
                    std::memcpy(shade, values.bytes.data(), n);
                    ost::shadow_strength_avx2(shade_plane, strength, b.first, b.last);
                    const std::ptrdiff_t start = std::ptrdiff_t(b.first) * w,
                                         count = std::ptrdiff_t(b.last - b.first + 1) * w;
                    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(shade + start);
                    // An already aligned start gives a head of 32, not 0. For example, address %
                    // 32 = 5 and count = 70 give head 27 and block_end = 27 + 32 = 59, leaving
                    // bytes 59 to 69 as the tail.
                    const std::ptrdiff_t head = std::min<std::ptrdiff_t>(32 - address % 32, count);
                    const std::ptrdiff_t block_end = head + (count - head) / 32 * 32;
                    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
                        const int v = values.bytes[std::size_t(i)];
                        int want = v;
                        if (i >= start && i < start + count) {
                            const std::ptrdiff_t k = i - start;
                            // Blocks round to nearest, and heads and tails truncate. For v = 1,
                            // the product is about 1.7: a block gives 2 and a scalar byte gives 1.
                            // Both saturate at 255.
                            const float product = float(v) * strength;
                            want = (k >= head && k < block_end) ? std::min(int(std::nearbyintf(product)), 255)
                                                                : (product >= 255.0f ? 255 : int(product));
                        }
                        QCOMPARE(int(shade[i]), want);
                    }
                    // subtract: the same values on every path
                    std::memcpy(shade, values.bytes.data(), n);
                    std::memcpy(mask, cover.bytes.data(), n);
                    ost::shadow_subtract_avx2(shade_plane, mask_plane, b.first, b.last);
                    // Subtraction clamps at zero in the same way on every path, so no head or tail
                    // model is needed.
                    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
                        const bool inside = i >= start && i < start + count;
                        const int want = inside
                            ? std::max(values.bytes[std::size_t(i)] - cover.bytes[std::size_t(i)], 0)
                            : values.bytes[std::size_t(i)];
                        QCOMPARE(int(shade[i]), want);
                    }
                }
                // apply over four-byte pixels
                std::unique_ptr<unsigned char[]> pixel_block(new unsigned char[n * 4 + 64]);
                // The offset is rounded down to a multiple of 4 so that pixels stay four-byte
                // aligned. Offset 5 becomes 4.
                unsigned char* pixels = aligned(pixel_block.get(), (offset / 4) * 4);
                const picture colours = reference::random_picture(w, h, 4, unsigned(offset + w + h * 3));
                const ost::filter_plane view{pixels, w, h, std::ptrdiff_t(w) * 4};
                std::memcpy(shade, values.bytes.data(), n);
                for (const reference::band b : reference::cut(0, h - 1, 3)) {
                    std::memcpy(pixels, colours.bytes.data(), n * 4);
                    ost::shadow_apply_avx2(view, shade_plane, b.first, b.last);
                    const std::ptrdiff_t start = std::ptrdiff_t(b.first) * w,
                                         count = std::ptrdiff_t(b.last - b.first + 1) * w;
                    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(pixels + 4 * start);
                    // Counted in pixels, at four bytes each and eight per 32-byte block. For
                    // example, address % 32 = 16 and count = 70 give head 4 and block_end = 4 + 8
                    // × 2 = 20.
                    const std::ptrdiff_t head = std::min<std::ptrdiff_t>((32 - address % 32) / 4, count);
                    const std::ptrdiff_t block_end = head < count ? head + 8 * (count / 32) : head;
                    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(n); ++i) {
                        const bool inside = i >= start && i < start + count;
                        const std::ptrdiff_t k = i - start;
                        const int a = colours.bytes[std::size_t(i) * 4 + 3];
                        for (int c = 0; c < 3; ++c) {
                            const int v = colours.bytes[std::size_t(i) * 4 + std::size_t(c)];
                            int want = v;
                            if (inside)
                                want = (k >= head && k < block_end)
                                    ? int(std::nearbyintf(float(v) * (float(a) * (1.0f / 255))))
                                    : v * a / 255;
                            QCOMPARE(int(pixels[i * 4 + c]), want);
                        }
                        // Inside the band, alpha gains the shade value, capped at 255, on every
                        // path.
                        QCOMPARE(int(pixels[i * 4 + 3]), inside ? std::min(a + values.bytes[std::size_t(i)], 255) : a);
                    }
                }
            }
}

// ---- drop shadow -------------------------------------------------------------------

namespace
{
// Random colours under an alpha mask. Inside d < 0.8 the pixel is opaque, the rim up to d = 1
// keeps its random alpha with the low bit set so it is never 0, and outside it is 0.
picture shadow_input(int w, int h, unsigned seed)
{
    picture p = reference::random_picture(w, h, 4, seed);
    // an opaque ellipse on transparent ground, with a soft rim
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // d reaches 1 at a third of the size from the centre. For w = 33 that is 11 pixels
            // either side of x = 16.5.
            const float dx = (x - w / 2.0f) / (w / 3.0f), dy = (y - h / 2.0f) / (h / 3.0f);
            const float d = dx * dx + dy * dy;
            p.at(x, y, 3) = d < 0.8f ? 255 : (d < 1.0f ? std::uint8_t(p.at(x, y, 3) | 1) : 0);
        }
    return p;
}
} // namespace

void tst_filters::shadow_sse2_body_exact_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("strength");
    QTest::addColumn<float>("shadow_blur");
    QTest::addColumn<float>("mask_blur");
    QTest::addColumn<float>("mask_offset");
    QTest::addColumn<float>("mask_row_blur");
    // Rows include a negative offset, an offset of 1.5 beyond the height, and all-zero arguments.
    // The row "radius 5 million" uses 125000 on a 40-pixel-wide image: 125000 × 40 = 5,000,000.
    QTest::newRow("typical") << 70 << 41 << 1.5f << 0.05f << 0.03f << 0.08f << 0.04f;
    QTest::newRow("strong, upward offset") << 33 << 17 << 3.0f << 0.1f << 0.1f << -0.2f << 0.0f;
    QTest::newRow("all zero") << 7 << 9 << 1.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    QTest::newRow("offset beyond height") << 33 << 17 << 2.0f << 0.1f << 0.05f << 1.5f << 0.1f;
    QTest::newRow("weak") << 70 << 41 << 0.4f << 0.02f << 0.05f << 0.1f << 0.0f;
    QTest::newRow("one pixel") << 1 << 1 << 1.0f << 1.0f << 1.0f << 0.5f << 1.0f;
    QTest::newRow("5x3") << 5 << 3 << 2.5f << 0.4f << 0.2f << 0.4f << 0.2f;
    // lengths saturate at INT_MAX; 5 million passes the vector code's 32-bit sums
    QTest::newRow("lengths beyond int") << 33 << 17 << 2.0f << 1e30f << 1e12f << 0.1f << 3e9f;
    QTest::newRow("radius 5 million") << 40 << 9 << 1.5f << 125000.0f << 125000.0f << 0.2f << 125000.0f;
}

void tst_filters::shadow_sse2_body_exact()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, strength);
    QFETCH(float, shadow_blur);
    QFETCH(float, mask_blur);
    QFETCH(float, mask_offset);
    QFETCH(float, mask_row_blur);
    const picture in = shadow_input(width, height, unsigned(width + height));
    ost::detail::force_no_avx2(true); // the blurs inside follow the probe
    for (int workers : worker_counts) {
        set_workers(workers);
        simple4 img = make_image<simple4>(in);
        ost::shadow_artificial_sse2(
            ost::image_access<ost::pixel_argb>{reinterpret_cast<ost::pixel_argb*>(img.data), width, height, 0},
            strength, shadow_blur, mask_blur, mask_offset, mask_row_blur);
        // Compared exactly, with the reference given SSE2 and the same worker count.
        const picture want =
            reference::shadow(in, strength, shadow_blur, mask_blur, mask_offset, mask_row_blur, isa::sse2, workers);
        COMPARE_PICTURES(read_image(img, 4), want, "workers " + QByteArray::number(workers));
    }
}

// The AVX2 body rounds in its strength and apply blocks where the SSE2 body
// truncates: colours differ by at most one level, alphas by the rounded
// strength carried through one more blur.
void tst_filters::shadow_avx2_body_within_tolerance()
{
    if (!has_avx2())
        QSKIP("no AVX2 on this processor");
    set_workers(3);
    struct fractions
    {
        float shadow_blur, mask_blur, mask_offset, mask_row_blur;
    };
    // typical, and lengths that saturate at INT_MAX
    for (fractions f : {fractions{0.05f, 0.04f, 0.1f, 0.03f}, fractions{1e30f, 1e12f, 0.1f, 3e9f}})
        for (const size_case& s : sizes) {
            const picture in = shadow_input(s.width, s.height, unsigned(s.width * 3 + s.height));
            crossbreed img = make_image<crossbreed>(in);
            ost::shadow_artificial_avx2(
                ost::image_access<ost::pixel_argb>{reinterpret_cast<ost::pixel_argb*>(img.writable_plane().data),
                                                   s.width, s.height, 0},
                1.5f, f.shadow_blur, f.mask_blur, f.mask_offset, f.mask_row_blur);
            const picture want =
                reference::shadow(in, 1.5f, f.shadow_blur, f.mask_blur, f.mask_offset, f.mask_row_blur, isa::avx2, 3);
            const picture got = read_image(img, 4);
            int colour_diff = 0, alpha_diff = 0;
            for (std::size_t i = 0; i < got.bytes.size(); ++i) {
                // Tracks the largest difference separately for alpha (every fourth byte, index % 4
                // == 3) and for colour.
                const int d = std::abs(int(got.bytes[i]) - int(want.bytes[i]));
                (i % 4 == 3 ? alpha_diff : colour_diff) = std::max(i % 4 == 3 ? alpha_diff : colour_diff, d);
            }
            QVERIFY2(colour_diff <= 1, qPrintable(QString("colour differs by %1").arg(colour_diff)));
            QVERIFY2(alpha_diff <= 2, qPrintable(QString("alpha differs by %1").arg(alpha_diff)));
        }
}

void tst_filters::shadow_cases()
{
    // opaque keeps its colour; transparent turns black with its shadow as alpha
    picture in(20, 12, 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            in.at(x, y, 0) = 200;
            in.at(x, y, 1) = 100;
            in.at(x, y, 2) = 50;
            // The opaque block covers x = 5 to 14 and y = 2 to 7.
            in.at(x, y, 3) = (x >= 5 && x < 15 && y >= 2 && y < 8) ? 255 : 0;
        }
    for (isa set : instruction_sets_here()) {
        ost::detail::force_no_avx2(set == isa::sse2);
        set_workers(3);
        simple4 img = make_image<simple4>(in);
        img.shadow_artificial(2.0f, 0.1f, 0.05f, 0.15f, 0.05f);
        const picture got = read_image(img, 4);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                // Opaque pixels keep red 200 and alpha 255. Elsewhere red and blue must be 0, and
                // green is not checked.
                if (in.at(x, y, 3) == 255) {
                    QCOMPARE(int(got.at(x, y, 0)), 200);
                    QCOMPARE(int(got.at(x, y, 3)), 255);
                } else {
                    QCOMPARE(int(got.at(x, y, 0)), 0);
                    QCOMPARE(int(got.at(x, y, 2)), 0);
                }
            }
        // all lengths 0: colours times alpha / 255, alpha unchanged
        picture soft = reference::random_picture(9, 7, 4, 99);
        simple4 plain = make_image<simple4>(soft);
        plain.shadow_artificial(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        const picture result = read_image(plain, 4);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const int a = soft.at(x, y, 3);
                QCOMPARE(int(result.at(x, y, 3)), a);
                for (int c = 0; c < 3; ++c)
                    QVERIFY(std::abs(int(result.at(x, y, c)) - soft.at(x, y, c) * a / 255) <=
                            (set == isa::avx2 ? 1 : 0));
            }
    }
}

// ---- the image model's methods ----------------------------------------------------------

void tst_filters::entry_points_data()
{
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QString>("outcome"); // "changes", "nothing" or the exception text
    // The expected text for a shrink on a four-byte image.
    const QString c = "ERROR: shrink_from_transparent currently only available for a bpp of 1.";
    // Three storage kinds × (three methods × two radii + two) gives 24 rows, and the three shrink
    // rows below make 27.
    for (const char* storage : {"simple1", "simple4", "crossbreed"}) {
        for (const char* method : {"box_blur", "blur_transparent_adjacent", "shrink_from_transparent"})
            for (int r : {0, -2})
                QTest::addRow("%s %s %d", storage, method, r) << storage << method << r << "nothing";
        QTest::addRow("%s box_blur 2", storage) << storage << "box_blur" << 2 << "changes";
        QTest::addRow("%s blur_transparent_adjacent 3", storage)
            << storage << "blur_transparent_adjacent" << 3 << "changes";
    }
    QTest::newRow("simple1 shrink 1") << "simple1"
                                      << "shrink_from_transparent" << 1 << "changes";
    QTest::newRow("simple4 shrink 1") << "simple4"
                                      << "shrink_from_transparent" << 1 << c;
    QTest::newRow("crossbreed shrink 1") << "crossbreed"
                                         << "shrink_from_transparent" << 1 << c;
}

void tst_filters::entry_points()
{
    QFETCH(QString, storage);
    QFETCH(QString, method);
    QFETCH(int, radius);
    QFETCH(QString, outcome);
    const int bpp = storage == "simple1" ? 1 : 4;
    picture in = reference::random_picture(12, 9, bpp, 4, 0);
    // Every 23rd byte is set to zero, so the transparency-based filters have something to react
    // to.
    for (std::size_t i = 0; i < in.bytes.size(); ++i)
        if (i % 23 == 0)
            in.bytes[i] = 0;
    // A generic lambda, so the same code runs on all three image types.
    auto run = [&](auto& img) {
        if (method == "box_blur")
            img.box_blur(radius, true, true);
        else if (method == "blur_transparent_adjacent")
            img.blur_transparent_adjacent(radius);
        else
            img.shrink_from_transparent(radius);
        return read_image(img, bpp);
    };
    // Takes the image by value. After an exception it must still hold the input, which shows that
    // a throwing method leaves the pixels untouched.
    auto check = [&](auto img) {
        try {
            const picture got = run(img);
            if (outcome == "nothing")
                COMPARE_PICTURES(got, in, "unchanged");
            else if (outcome == "changes")
                QVERIFY(!(got == in));
            else
                QFAIL("no exception");
        } catch (const ost::exception& e) {
            QCOMPARE(QString::fromStdString(e.message), outcome);
            COMPARE_PICTURES(read_image(img, bpp), in, "unchanged after the exception");
        }
    };
    if (storage == "simple1")
        check(make_image<simple1>(in));
    else if (storage == "simple4")
        check(make_image<simple4>(in));
    else
        check(make_image<crossbreed>(in));
}

void tst_filters::entry_points_shadow()
{
    // A one-byte image is rejected by the depth check, and the message names the full method
    // signature.
    simple1 grey = make_image<simple1>(reference::random_picture(5, 5, 1, 1));
    try {
        grey.shadow_artificial(0.5f, 0.1f, 0.1f, 0.1f, 0.1f);
        QFAIL("no assertion");
    } catch (const std::string& text) {
        QVERIFY(text.rfind("assert \"bytes_per_pixel()==4\" failed at ", 0) == 0);
        QVERIFY(text.find("shadow_artificial(float, float, float, float, float)") != std::string::npos);
    }
    const picture in = reference::random_picture(8, 6, 4, 2);
    // Zero, negative and NaN strengths all leave the pixels unchanged.
    for (float strength : {0.0f, -1.0f, std::nanf("")}) {
        crossbreed img = make_image<crossbreed>(in);
        img.shadow_artificial(strength, 0.1f, 0.1f, 0.1f, 0.1f);
        COMPARE_PICTURES(read_image(img, 4), in, "no strength");
    }
    // an endless strength saturates like a very large one (the SSE2 apply
    // step does not depend on where the pixels sit in memory)
    ost::detail::force_no_avx2(true);
    crossbreed endless = make_image<crossbreed>(in);
    crossbreed large = make_image<crossbreed>(in);
    // An infinite strength must give the same pixels as a strength of 1000.
    endless.shadow_artificial(INFINITY, 0.1f, 0.1f, 0.1f, 0.1f);
    large.shadow_artificial(1000.0f, 0.1f, 0.1f, 0.1f, 0.1f);
    COMPARE_PICTURES(read_image(endless, 4), read_image(large, 4), "endless strength");
    // an empty image is left alone
    simple4 empty(0, 0, false);
    empty.shadow_artificial(1.0f, 0.1f, 0.1f, 0.1f, 0.1f);
    empty.box_blur(3, true, true);
    empty.blur_transparent_adjacent(3);
}

QTEST_GUILESS_MAIN(tst_filters)
#include "tst_filters.moc"
