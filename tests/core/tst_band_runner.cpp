// The band runner ost::image_threaded_process (image-less form, and the
// templates over a small stand-in image) and its worker count option.

// Local
#include "test_patience.h"
#include "ost/core/image_threaded_process.h"
#include "ost/core/option_registry.h"

// Qt
#include <QtTest>

// STL
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Declared only as a tag and never defined; it selects the image_unified and unified_pixel_layout
// specializations below, so the band runner's templates can be driven by a plain byte buffer.
struct test_storage;
}

namespace ost
{
// A minimal image with padded rows, standing in for the image model's storages.
template <>
class image_unified<test_storage>
{
public:
    // Allocates pitch bytes per row, all zero. A negative height is clamped to no rows, so the
    // product never turns a negative int into a huge size_t.
    image_unified(int width, int height, int pitch) : width(width), height(height), pitch(pitch)
    {
        pixels.assign(std::size_t(pitch) * std::size_t(height > 0 ? height : 0), 0);
    }
    // Only the width counts here; any bytes between width and pitch lie outside every band handed
    // out from this rectangle.
    QRect rect() const { return QRect(0, 0, width, height); }
    // One byte per pixel, so the pixel iterator in pixel_ranges steps by one byte. A byte offset
    // divided by pitch is then the row number.
    int bytes_per_pixel() const { return 1; }

    int width;
    int height;
    // The byte distance from one row start to the next. It is at least width in every test that
    // builds an image.
    int pitch;
    std::vector<unsigned char> pixels;
};

// Lets the pixel form of image_threaded_process find row zero and the row stride. The offsets
// checked in pixel_ranges are measured from first_pixel.
template <>
struct unified_pixel_layout<test_storage>
{
    static unsigned char* first_pixel(image_unified<test_storage>& img) { return img.pixels.data(); }
    static std::ptrdiff_t row_pitch(const image_unified<test_storage>& img) { return img.pitch; }
};
}

namespace
{
using test_image = ost::image_unified<test_storage>;

// Collects bands reported by several worker threads at once. The mutex guards both containers; the
// set of thread ids shows how many distinct threads ran bands and whether the caller was one of
// them.
struct band_log
{
    std::mutex mutex;
    std::vector<QRect> bands;
    std::set<std::thread::id> threads;

    void add(const QRect& band)
    {
        std::lock_guard<std::mutex> lock(mutex);
        bands.push_back(band);
        threads.insert(std::this_thread::get_id());
    }
};

// How often each cell of rect was visited by the bands.
std::map<std::pair<int, int>, int> coverage(const std::vector<QRect>& bands)
{
    // Keyed by (x, y). A cell missing from the map was never visited, so a count of 1 for every
    // key plus a key count of width*height proves exact coverage.
    std::map<std::pair<int, int>, int> visits;
    for (const QRect& band : bands)
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                ++visits[{x, y}];
    return visits;
}

// Sets the worker count option for one scope and removes it at scope end, so the next test sees
// the default again. An earlier value is not restored, only removed.
class core_count_option
{
public:
    explicit core_count_option(int count) { ost::option_registry::set_value("custom_core_count", count); }
    ~core_count_option() { ost::option_registry::remove_value("custom_core_count"); }
};
}

// Slots ending in _data supply the table rows for the slot of the same name; QTest runs the test
// once per row.
class tst_band_runner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bands_cover_the_rectangle_once_data();
    void bands_cover_the_rectangle_once();
    void band_count_defaults_to_hardware_threads();
    void fixed_form_runs_once_on_one_worker();
    void two_callers_wait_only_for_their_own_bands();
    void image_form_hands_over_the_image();
    void pixel_ranges_data();
    void pixel_ranges();
};

void tst_band_runner::initTestCase()
{
    // The image-less pool is made at its first run with the count of that
    // run; eight workers leave room for the concurrency test below.
    core_count_option eight(8);
    // A one-pixel rectangle with an empty function only forces the pool to be created while the
    // option is eight.
    ost::image_threaded_process(
        QRect(0, 0, 1, 1), [](QRect) {}, false);
}

void tst_band_runner::bands_cover_the_rectangle_once_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("by_columns");
    QTest::addColumn<int>("workers");
    QTest::addColumn<QList<int>>("band_lengths"); // of the non-empty bands, in cut order

    // 1000 rows over 8 workers: 1000 / 8 = 125 rows for each band.
    QTest::newRow("1000 rows by 8") << QRect(0, 0, 3, 1000) << false << 8
                                    << QList<int>{125, 125, 125, 125, 125, 125, 125, 125};
    // 1003 / 8 = 125 with 3 left over; the remainder goes to the last band, 125 + 3 = 128.
    QTest::newRow("1003 rows by 8") << QRect(0, 0, 3, 1003) << false << 8
                                    << QList<int>{125, 125, 125, 125, 125, 125, 125, 128};
    // 3 / 8 = 0 rows per band, so all three rows fall to the last band. The empty bands never
    // reach the function, hence a single length.
    QTest::newRow("fewer rows than workers") << QRect(2, 5, 4, 3) << false << 8 << QList<int>{3};
    QTest::newRow("one pixel") << QRect(7, 9, 1, 1) << false << 4 << QList<int>{1};
    QTest::newRow("one pixel by columns") << QRect(7, 9, 1, 1) << true << 4 << QList<int>{1};
    // 11 / 4 = 2 columns each, and the remaining 3 go to the last band, giving 2, 2, 2, 5. Left 10
    // differs from top 3, so cutting columns from the top edge would show up.
    QTest::newRow("columns, left differs from top") << QRect(10, 3, 11, 2) << true << 4 << QList<int>{2, 2, 2, 5};
    // One column over three workers: 1 / 3 = 0, so the whole column is the last and only band.
    QTest::newRow("one column tall") << QRect(4, 0, 1, 9) << true << 3 << QList<int>{1};
    QTest::newRow("one row wide by rows") << QRect(0, 4, 9, 1) << false << 3 << QList<int>{1};
    // A null QRect is empty, and the function must not be called at all.
    QTest::newRow("empty") << QRect() << false << 4 << QList<int>{};
    QTest::newRow("empty by columns") << QRect(5, 5, 0, 10) << true << 4 << QList<int>{};
    // With a single worker, the whole rectangle is one band of 6 rows.
    QTest::newRow("one worker") << QRect(0, 0, 5, 6) << false << 1 << QList<int>{6};
}

void tst_band_runner::bands_cover_the_rectangle_once()
{
    QFETCH(QRect, rect);
    QFETCH(bool, by_columns);
    QFETCH(int, workers);
    QFETCH(QList<int>, band_lengths);

    core_count_option option(workers);
    band_log log;
    ost::image_threaded_process(
        rect, [&](QRect band) { log.add(band); }, by_columns);

    // Workers finish in any order, so bands are logged in any order. Sorting by their start edge
    // restores cut order for the length comparison.
    std::sort(log.bands.begin(), log.bands.end(), [by_columns](const QRect& a, const QRect& b) {
        return by_columns ? a.left() < b.left() : a.top() < b.top();
    });
    QList<int> lengths;
    for (const QRect& band : log.bands) {
        lengths << (by_columns ? band.width() : band.height());
        // Every band spans the other dimension of the rectangle whole.
        if (by_columns)
            QVERIFY(band.top() == rect.top() && band.bottom() == rect.bottom());
        else
            QVERIFY(band.left() == rect.left() && band.right() == rect.right());
    }
    QCOMPARE(lengths, band_lengths);
    // The first band starts at the rectangle's own top or left, not at zero; this matters for the
    // rows whose origin is not (0, 0).
    if (!log.bands.empty())
        QCOMPARE(by_columns ? log.bands.front().left() : log.bands.front().top(),
                 by_columns ? rect.left() : rect.top());

    const auto visits = coverage(log.bands);
    // Exactly width*height distinct cells. The loop below then checks that each one lies inside
    // rect and was visited once.
    QCOMPARE(int(visits.size()), rect.isEmpty() ? 0 : rect.width() * rect.height());
    for (const auto& cell : visits) {
        QVERIFY(rect.contains(cell.first.first, cell.first.second));
        QCOMPARE(cell.second, 1);
    }
    // The calling thread only waits; no band may run on it.
    QVERIFY(log.threads.count(std::this_thread::get_id()) == 0);
}

void tst_band_runner::band_count_defaults_to_hardware_threads()
{
    const int hardware = int(std::thread::hardware_concurrency());
    QVERIFY(hardware > 0);
    // With no option set, the worker count equals the hardware thread count.
    QCOMPARE(ost::detail::band_worker_count(), hardware);
    band_log log;
    // Ten rows per hardware thread divide evenly, so no band is empty and one call per worker is
    // logged.
    ost::image_threaded_process(
        QRect(0, 0, 2, hardware * 10), [&](QRect band) { log.add(band); }, false);
    QCOMPARE(int(log.bands.size()), hardware);

    core_count_option zero(0);
    // A count of zero is raised to one worker rather than giving no bands.
    QCOMPARE(ost::detail::band_worker_count(), 1);
}

void tst_band_runner::fixed_form_runs_once_on_one_worker()
{
    core_count_option many(6);
    band_log log;
    // The <1> form ignores the option of six and hands over the whole rectangle as one band, by
    // rows or by columns alike.
    for (int run = 0; run < 3; ++run)
        ost::image_threaded_process<1>(
            QRect(1, 2, 30, 40), [&](QRect band) { log.add(band); }, run == 1);
    QCOMPARE(log.bands.size(), std::size_t(3));
    for (const QRect& band : log.bands)
        QCOMPARE(band, QRect(1, 2, 30, 40));
    // All three runs land on the same single worker thread, which is not the calling thread.
    QCOMPARE(log.threads.size(), std::size_t(1));
    QVERIFY(log.threads.count(std::this_thread::get_id()) == 0);
}

void tst_band_runner::two_callers_wait_only_for_their_own_bands()
{
    // Two bands per call on the eight-worker pool. The first caller's bands
    // block until the second caller has returned: if a call waited for the
    // other's bands, or were released by them, this would fail.
    core_count_option two(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool second_returned = false;
    std::atomic<int> first_bands_done{0};
    // Starts true and is cleared only if a first-caller band times out before the second caller
    // returns.
    std::atomic<bool> first_saw_second{true};
    std::atomic<int> second_bands_done{0};

    std::thread first([&] {
        ost::image_threaded_process(
            QRect(0, 0, 4, 4),
            [&](QRect) {
                std::unique_lock<std::mutex> lock(mutex);
                // Waits up to slow_work_ms for the second caller's flag. The predicate form
                // rechecks the flag, so spurious wakeups cannot end the wait early.
                if (!changed.wait_for(lock, std::chrono::milliseconds(slow_work_ms), [&] { return second_returned; }))
                    first_saw_second = false;
                lock.unlock();
                ++first_bands_done;
            },
            false);
        // Returned only after both of its own bands.
        QCOMPARE(first_bands_done.load(), 2);
    });
    std::thread second([&] {
        ost::image_threaded_process(
            QRect(0, 0, 4, 4),
            [&](QRect) {
                // Keeps each of the second caller's bands busy briefly; its call must still return
                // once both are done.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++second_bands_done;
            },
            false);
        // Both of its own bands have finished by the time its call returns, even though the first
        // caller's bands are still blocked.
        QCOMPARE(second_bands_done.load(), 2);
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the same mutex the waiting bands hold, so a band cannot miss the flag between
        // its check and its wait.
        second_returned = true;
        changed.notify_all();
    });
    // The second thread is joined first; the first thread cannot finish before the second has
    // returned and released its bands.
    second.join();
    first.join();
    QVERIFY(first_saw_second.load());
    QCOMPARE(first_bands_done.load(), 2);
}

void tst_band_runner::image_form_hands_over_the_image()
{
    core_count_option three(3);
    // 5 wide, 7 high, with pitch equal to width, so every byte is a pixel and each must end at
    // exactly 3.
    test_image image(5, 7, 5);
    std::atomic<int> calls{0};
    std::function<void(test_image&, QRect)> fill = [&](test_image& img, QRect band) {
        QVERIFY(&img == &image);
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                ++img.pixels[std::size_t(y * img.pitch + x)];
        ++calls;
    };
    // Three workers over 7 rows give bands of 2, 2 and 3 rows (7 / 3 = 2, remainder 1 to the
    // last), so three calls.
    ost::image_threaded_process(image, image.rect(), fill, false);
    QCOMPARE(calls.load(), 3);
    // By columns: 5 / 3 = 1 column each, remainder 2 to the last, giving 1, 1, 3.
    ost::image_threaded_process(image, image.rect(), fill, true);
    ost::image_threaded_process<1>(image, image.rect(), fill, false);
    // Each of the three runs adds one to every pixel, so a cell skipped or visited twice would not
    // end at 3.
    for (unsigned char pixel : image.pixels)
        QCOMPARE(int(pixel), 3);
}

void tst_band_runner::pixel_ranges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("workers");
    QTest::newRow("even split") << 6 << 8 << 6 << 4;
    // 11 rows over 4 workers: 2 rows each, and the last range takes 2 + 3 = 5. The pitch of 8
    // leaves padding bytes after the 5 pixels of each row.
    QTest::newRow("remainder to the last") << 5 << 11 << 8 << 4;
    // 2 rows over 5 workers: 2 / 5 = 0, so four ranges are empty and the last one holds both rows.
    QTest::newRow("fewer rows than workers") << 3 << 2 << 4 << 5;
    QTest::newRow("one pixel") << 1 << 1 << 1 << 3;
    // No rows at all: every worker still gets a call, each with an empty range.
    QTest::newRow("no rows") << 4 << 0 << 4 << 3;
}

void tst_band_runner::pixel_ranges()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pitch);
    QFETCH(int, workers);
    core_count_option option(workers);
    test_image image(width, height, pitch);
    using iterator = ost::unified_pixel_iterator<test_storage>;
    std::mutex mutex;
    std::vector<std::pair<int, int>> ranges; // first row, end row
    // Pixel form: each call receives an iterator range over whole rows, plus the byte offset of
    // its start from the image origin.
    ost::image_threaded_process(image, [&](test_image& img, iterator begin, iterator end, unsigned int offset) {
        QVERIFY(&img == &image);
        QCOMPARE(begin.width, width);
        // The offset passed in equals begin's byte distance from the origin.
        QCOMPARE(offset, unsigned(begin.pixel - begin.origin));
        for (iterator it = begin; it != end; it.pixel += img.bytes_per_pixel())
            ++*it.pixel;
        std::lock_guard<std::mutex> lock(mutex);
        // Each range starts and ends at a row start, so dividing byte offsets by pitch turns them
        // into row numbers.
        ranges.push_back({int(begin.pixel - begin.origin) / pitch, int(end.pixel - end.origin) / pitch});
    });
    // One range per worker, also the empty ones; the rest goes to the last.
    QCOMPARE(int(ranges.size()), workers);
    // Calls arrive in any order; sorting by first row lines them up with the expected split.
    std::sort(ranges.begin(), ranges.end());
    const int rows_per_range = height / workers;
    int expected_first = 0;
    for (int index = 0; index < workers; ++index) {
        // Every range but the last gets height / workers rows; the last one ends at height and so
        // takes the remainder.
        const int expected_end = index == workers - 1 ? height : expected_first + rows_per_range;
        QCOMPARE(ranges[std::size_t(index)], std::make_pair(expected_first, expected_end));
        expected_first = expected_end;
    }
    for (unsigned char byte : image.pixels)
        QCOMPARE(int(byte), 1);
}

// Runs all slots without a GUI application object.
QTEST_GUILESS_MAIN(tst_band_runner)
#include "tst_band_runner.moc"
