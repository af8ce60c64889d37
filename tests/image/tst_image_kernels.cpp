// The gamma, levels, histogram and pack kernels as tables, the orientation
// kernels' empty bands, and the band runner's image instances over the
// storages of the image core.

// Local
#include "image_test_helpers.h"
#include "ost/image/image_orientation_kernels.h"
#include "ost/core/image_threaded_process.h"
#include "ost/image/image_tone_kernels.h"
#include "ost/image/image_unified.h"

// Qt
#include <QtTest>

// STL
#include <atomic>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <vector>

using simple1 = ost::image_simple<1, unsigned char>;
using simple4 = ost::image_simple<4, unsigned char>;
using crossbreed = ost::image_crossbreed;
using bytes = std::vector<unsigned char>;

namespace
{
// Maps v to 255 − v, e.g. 0 → 255, 128 → 127.
std::vector<unsigned char> inverting_table()
{
    std::vector<unsigned char> table(256);
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = static_cast<unsigned char>(255 - v);
    return table;
}

// Stores each 16-bit value low byte first, e.g. 1000 = 0x03E8 becomes E8, 03.
bytes words(std::initializer_list<std::uint16_t> values)
{
    bytes result;
    for (std::uint16_t value : values) {
        result.push_back(static_cast<unsigned char>(value & 0xff));
        result.push_back(static_cast<unsigned char>(value >> 8));
    }
    return result;
}

// Sums every pixel's value through the pixel-range form; each pixel is visited once.
template <class Impl>
void check_pixel_range_form(int width, int height)
{
    ost::image_unified<Impl> image(width, height, true);
    const std::vector<unsigned char> table = inverting_table();
    const int bpp = image.bytes_per_pixel();
    // Atomic, because the callback runs once per band on several workers.
    std::atomic<long long> visited{0};
    ost::image_threaded_process(image,
                                [&](ost::image_unified<Impl>&, ost::unified_pixel_iterator<Impl> begin,
                                    ost::unified_pixel_iterator<Impl> end, unsigned int) {
                                    // end − begin is a byte distance, so dividing by bytes per
                                    // pixel gives the band's pixel count.
                                    visited += (end.pixel - begin.pixel) / bpp;
                                    if (bpp == 1)
                                        ost::tone_kernels::gamma_1(begin.pixel, end.pixel, table.data());
                                    else
                                        ost::tone_kernels::gamma_4(begin.pixel, end.pixel, table.data());
                                });
    // The counts must add up to width × height. A pixel visited twice would be inverted back, so
    // the value check below catches overlaps that the count could hide.
    QCOMPARE(visited.load(), (long long)width * height);
    // The colour bytes must read 255; gamma_4 leaves the fourth byte as it found it.
    const bytes expected = bpp == 1 ? bytes{255} : bytes{255, 255, 255, 0xff};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QVERIFY(pixel_bytes(image, x, y) == expected);
}

// The one-worker rectangle form: one call with the whole rectangle.
template <class Impl>
void check_single_worker_form()
{
    ost::image_unified<Impl> image(31, 17, true);
    std::vector<QRect> bands;
    std::mutex mutex;
    ost::image_threaded_process<1>(
        image, image.rect(),
        [&](ost::image_unified<Impl>&, QRect band) {
            // The mutex guards the vector against callbacks running on other threads.
            std::lock_guard<std::mutex> lock(mutex);
            bands.push_back(band);
        },
        false);
    QCOMPARE(bands.size(), std::size_t(1));
    // With one worker, the whole 31 × 17 rectangle arrives as a single band.
    QCOMPARE(bands.front(), QRect(0, 0, 31, 17));
}
}

class tst_image_kernels : public QObject
{
    Q_OBJECT

private slots:
    void gamma_one_byte()
    {
        bytes pixels{0, 1, 128, 255};
        const auto table = inverting_table();
        ost::tone_kernels::gamma_1(pixels.data(), pixels.data() + pixels.size(), table.data());
        // 0 → 255, 1 → 254, 128 → 127, 255 → 0.
        QVERIFY(pixels == (bytes{255, 254, 127, 0}));
    }

    void gamma_four_bytes_keeps_alpha()
    {
        bytes pixels{10, 20, 30, 40, 0, 255, 1, 7};
        const auto table = inverting_table();
        ost::tone_kernels::gamma_4(pixels.data(), pixels.data() + pixels.size(), table.data());
        // The fourth byte of each pixel, 40 and 7, is left as it was.
        QVERIFY(pixels == (bytes{245, 235, 225, 40, 255, 0, 254, 7}));
    }

    void gamma_eight_bytes_takes_the_low_16_bits()
    {
        std::vector<int> table(65536);
        std::iota(table.begin(), table.end(), 0);
        // The table holds ints. 0x12345 is written as its low 16 bits, 0x2345, and 65535 fits
        // whole.
        table[1000] = 0x12345; // low 16 bits 0x2345
        table[2] = 65535;
        bytes pixels = words({2, 1000, 7, 9});
        ost::tone_kernels::gamma_8(pixels.data(), pixels.data() + pixels.size(), table.data());
        // Only the first two words hit changed entries; 7 and 9 map to themselves.
        QVERIFY(pixels == words({65535, 0x2345, 7, 9}));
    }

    void identity_table_changes_nothing()
    {
        std::vector<unsigned char> table(256);
        std::iota(table.begin(), table.end(), 0);
        bytes pixels(64);
        // The pixels run from 100 to 163, so every value is mapped and none changes.
        std::iota(pixels.begin(), pixels.end(), 100);
        const bytes before = pixels;
        ost::tone_kernels::gamma_4(pixels.data(), pixels.data() + pixels.size(), table.data());
        QVERIFY(pixels == before);
    }

    void levels_four_bytes_data()
    {
        QTest::addColumn<float>("black");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // The rows fit out = (v − black) × scale, truncated and clamped to 0 to 255: (137 − 10) ×
        // 2 = 254, (138 − 10) × 2 = 256 → 255, 3 × 1.5 = 4.5 → 4, and (200 − 10) × −3 → 0.
        QTest::newRow("black point gives 0") << 10.f << 2.f << 10 << 0;
        QTest::newRow("below black clamps to 0") << 10.f << 2.f << 9 << 0;
        QTest::newRow("137 gives 254") << 10.f << 2.f << 137 << 254;
        QTest::newRow("138 clamps to 255") << 10.f << 2.f << 138 << 255;
        QTest::newRow("truncated, not rounded") << 0.f << 1.5f << 3 << 4;
        QTest::newRow("negative scale clamps to 0") << 10.f << -3.f << 200 << 0;
        QTest::newRow("huge scale saturates") << 0.f << 1e30f << 1 << 255;
    }
    void levels_four_bytes()
    {
        QFETCH(float, black);
        QFETCH(float, scale);
        QFETCH(int, value);
        QFETCH(int, expected);
        const auto v = static_cast<unsigned char>(value);
        // The fourth byte, 77, must stay unchanged.
        bytes pixel{v, v, v, 77};
        ost::tone_kernels::levels_4(pixel.data(), pixel.data() + 4, black, scale);
        const auto e = static_cast<unsigned char>(expected);
        QVERIFY(pixel == (bytes{e, e, e, 77}));
    }

    void levels_eight_bytes_keeps_alpha()
    {
        bytes pixel = words({10, 1000, 40000, 1234});
        ost::tone_kernels::levels_8(pixel.data(), pixel.data() + 8, 10.f, 2.f);
        // Same rule on 16 bits: 10 → 0, (1000 − 10) × 2 = 1980, (40000 − 10) × 2 = 79980 → 65535.
        // The fourth word, 1234, stays.
        QVERIFY(pixel == words({0, 1980, 65535, 1234}));
    }

    void histogram_caps_the_sum_and_merges()
    {
        std::vector<int> shared(ost::tone_kernels::histogram_bins, 0);
        std::mutex mutex;
        // Three pixels of four words each; only the three colour words count. Their sums are
        // 196605, 196604 and 6.
        const bytes pixels = words({65535, 65535, 65535, 0, 65535, 65535, 65534, 9, 1, 2, 3, 65535});
        ost::tone_kernels::histogram_8(pixels.data(), pixels.data() + pixels.size(), ost::tone_kernels::histogram_limit,
                                       mutex, shared.data());
        // Bytes 16 to 24 are the third pixel alone, counted again into the same shared bins.
        ost::tone_kernels::histogram_8(pixels.data() + 16, pixels.data() + 24, ost::tone_kernels::histogram_limit,
                                       mutex, shared.data());
        // The top sum, 65535 × 3 = 196605, lands in bin 196604 beside the second pixel's sum, so
        // that bin holds 2. Bin 6 holds 2 from the two calls, and the total is 4.
        QCOMPARE(shared[196604], 2);
        QCOMPARE(shared[6], 2);
        QCOMPARE(std::accumulate(shared.begin(), shared.end(), 0), 4);
    }

    void pack_data()
    {
        QTest::addColumn<QSize>("red_size");
        QTest::addColumn<QSize>("green_size");
        QTest::addColumn<bytes>("expected_first_pixel");
        // The 2 × 2 image has rows of 8 bytes, all pixels 1, 2, 3, 4. A red plane of matching size
        // writes 90 into byte 2, and a green plane of matching size writes 50 into byte 1. A plane
        // of another size leaves its byte alone.
        QTest::newRow("both match") << QSize(2, 2) << QSize(2, 2) << bytes{1, 50, 90, 4};
        QTest::newRow("only red matches") << QSize(2, 2) << QSize(3, 2) << bytes{1, 2, 90, 4};
        QTest::newRow("only green matches") << QSize(1, 2) << QSize(2, 2) << bytes{1, 50, 3, 4};
        QTest::newRow("none matches") << QSize(2, 1) << QSize(1, 1) << bytes{1, 2, 3, 4};
    }
    void pack()
    {
        QFETCH(QSize, red_size);
        QFETCH(QSize, green_size);
        QFETCH(bytes, expected_first_pixel);
        bytes image_pixels;
        for (int i = 0; i < 4; ++i)
            image_pixels.insert(image_pixels.end(), {1, 2, 3, 4});
        bytes red(std::size_t(red_size.width() * red_size.height()), 90);
        bytes green(std::size_t(green_size.width() * green_size.height()), 50);
        const ost::image_plane image{image_pixels.data(), 2, 2, 8};
        const ost::image_plane red_plane{red.data(), red_size.width(), red_size.height(), red_size.width()};
        const ost::image_plane green_plane{green.data(), green_size.width(), green_size.height(), green_size.width()};
        ost::tone_kernels::pack_4(image, red_plane, green_plane, QRect(0, 0, 2, 1));
        QVERIFY(bytes(image_pixels.begin(), image_pixels.begin() + 4) == expected_first_pixel);
        // Rows outside the band stay.
        QVERIFY(bytes(image_pixels.begin() + 8, image_pixels.begin() + 12) == (bytes{1, 2, 3, 4}));
    }

    void empty_orientation_band_writes_nothing()
    {
        bytes source(3 * 2 * 4, 9);
        bytes destination(3 * 2 * 4, 0);
        const ost::image_plane from{source.data(), 3, 2, 12};
        const ost::image_plane to{destination.data(), 3, 2, 12};
        const ost::image_plane to_transposed{destination.data(), 2, 3, 8};
        for (int code = 2; code <= 8; ++code) {
            // With top 1 and bottom 0, the rectangle is 0 rows high.
            const QRect empty_band = QRect(QPoint(0, 1), QPoint(2, 0));
            // Codes 5 to 8 are given the 2 × 3 destination, the 3 × 2 source with width and height
            // swapped.
            ost::orientation_kernels::select(4, code)(from, code >= 5 ? to_transposed : to, empty_band);
        }
        QVERIFY(destination == bytes(3 * 2 * 4, 0));
        // Code 1 and 2-byte pixels get a null kernel.
        QVERIFY(!ost::orientation_kernels::select(4, 1));
        QVERIFY(!ost::orientation_kernels::select(2, 3));
    }

    void pixel_range_form_visits_every_pixel_once()
    {
        check_pixel_range_form<simple1>(37, 23);
        check_pixel_range_form<simple4>(37, 23);
        check_pixel_range_form<crossbreed>(37, 23);
        // A single row leaves fewer rows than workers.
        check_pixel_range_form<crossbreed>(5, 1); // fewer rows than workers
    }

    // In-place work on a crossbreed that shares its pixels detaches once
    // before the bands, leaving the other QImage alone.
    void pixel_range_form_on_shared_crossbreed_leaves_the_other_image()
    {
        QImage other(8, 4, QImage::Format_ARGB32);
        // Opaque black turns white when inverted, so a change is easy to tell from the original.
        other.fill(0xff000000u);
        ost::image_unified<crossbreed> image;
        image = other;
        const auto table = inverting_table();
        ost::image_threaded_process(image,
                                    [&](ost::image_unified<crossbreed>&, ost::unified_pixel_iterator<crossbreed> begin,
                                        ost::unified_pixel_iterator<crossbreed> end, unsigned int) {
                                        ost::tone_kernels::gamma_4(begin.pixel, end.pixel, table.data());
                                    });
        // The QImage that shared the pixels keeps black, while the crossbreed turns white.
        QCOMPARE(other.pixel(3, 2), 0xff000000u);
        QCOMPARE(image.pixel(3, 2), 0xffffffffu);
    }

    void single_worker_form_calls_once()
    {
        check_single_worker_form<simple4>();
        check_single_worker_form<crossbreed>();
    }
};

QTEST_GUILESS_MAIN(tst_image_kernels)
#include "tst_image_kernels.moc"
