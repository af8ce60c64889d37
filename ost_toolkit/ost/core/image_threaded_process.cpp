/*
 * Splits a rectangle into bands of rows or columns, runs a function on each band through a thread
 * pool, and waits for them to finish. band_worker_count chooses how many bands to make. cut_rows
 * turns an inclusive range into that many contiguous sub-ranges. run_bands queues one pool job per
 * band and polls a counter shared by this call's jobs until every one of them has finished.
 */
#include "ost/core/image_threaded_process.h"

// Local
#include "ost/core/option_registry.h"

// STL
#include <atomic>
#include <chrono>
#include <thread>

namespace ost
{
namespace detail
{
// hardware_concurrency may return 0. With the option unset, or set to 0 or a negative value, the
// result is then 1.
int band_worker_count()
{
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    const int count = option_registry::value("custom_core_count", hardware);
    return count > 0 ? count : 1;
}

// Needs band_count >= 1 and always returns band_count entries. Each band but the last gets (rows /
// band_count) rows, and the last takes the remainder: 0..9 in 4 bands gives size 2, so [0,1],
// [2,3], [4,5], [6,9]. With fewer rows than bands the size is 0, the leading bands are empty (last
// = start - 1), and the last band holds every row.
std::vector<row_range> cut_rows(int first, int last, int band_count)
{
    std::vector<row_range> bands;
    bands.reserve(static_cast<std::size_t>(band_count));
    // For an empty input range, every band is empty at {first, first - 1}.
    if (last < first) {
        for (int index = 0; index < band_count; ++index)
            bands.push_back({first, first - 1});
        return bands;
    }
    const int band_size = (last - first + 1) / band_count;
    int start = first;
    for (int index = 0; index < band_count - 1; ++index) {
        bands.push_back({start, start + band_size - 1});
        start += band_size;
    }
    bands.push_back({start, last});
    return bands;
}

void run_bands(thread_pool<void>& pool, const QRect& rect, bool by_columns, int band_count,
               const std::function<void(QRect)>& band_function)
{
    // This call's own completion count: two callers sharing a pool never
    // wait for, or are released by, each other's bands.
    auto done = std::make_shared<std::atomic<int>>(0);
    const std::vector<row_range> bands =
        by_columns ? cut_rows(rect.left(), rect.right(), band_count) : cut_rows(rect.top(), rect.bottom(), band_count);
    for (const row_range& range : bands) {
        QRect band;
        if (by_columns)
            band.setCoords(range.first, rect.top(), range.last, rect.bottom());
        else
            band.setCoords(rect.left(), range.first, rect.right(), range.last);
        // Each job captures the band, the counter and its own copy of the function by value. The
        // shared_ptr keeps the counter alive while any job still holds it.
        pool.push([band, done, function = band_function](ost::thread&) mutable {
            // setCoords takes inclusive corners, so an empty band has right < left or bottom <
            // top. Such a band is skipped but still counted.
            if (band.right() >= band.left() && band.bottom() >= band.top())
                function(band);
            // The band function's captures go before the caller is released.
            function = nullptr;
            done->fetch_add(1);
        });
    }
    // Polls instead of blocking, sleeping 1 ms when pool.idle() is true and 100 µs otherwise. It
    // returns once done reaches band_count, which equals bands.size().
    for (;;) {
        if (done->load() >= band_count)
            return;
        std::this_thread::sleep_for(pool.idle() ? std::chrono::milliseconds(1) : std::chrono::microseconds(100));
    }
}
}
}
