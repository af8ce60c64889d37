#pragma once

// Local
#include "ost/core/thread.h"
#include "ost/core/thread_pool.h"

// Qt
#include <QRect>

// STL
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ost
{
template <class Impl>
class image_unified;

// Pixel memory of one storage, for the pixel-range form. The image model
// specialises it for every storage it puts into image_unified:
//   static unsigned char* first_pixel(ost::image_unified<Impl>& img);      // pixel (0, 0)
//   static std::ptrdiff_t row_pitch(const ost::image_unified<Impl>& img);  // bytes from a row to the next
// Width and height come from img.rect(), the pixel size from img.bytes_per_pixel().
template <class Impl>
struct unified_pixel_layout;

// A pixel position handed to pixel-range band functions: the current
// pixel, pixel (0, 0) and the image's width in pixels. Band functions step
// pixel by the pixel size from begin to end.
template <class Impl>
struct unified_pixel_iterator
{
    unsigned char* pixel = nullptr;
    unsigned char* origin = nullptr;
    int width = 0;

    bool operator==(const unified_pixel_iterator& other) const { return pixel == other.pixel; }
    bool operator!=(const unified_pixel_iterator& other) const { return pixel != other.pixel; }
    bool operator<(const unified_pixel_iterator& other) const { return pixel < other.pixel; }
};

namespace detail
{
template <class T>
struct non_deduced
{
    using type = T;
};

// Bands: "custom_core_count" when set, else the hardware thread count; at least 1.
int band_worker_count();

// Queues the bands of rect on pool and waits for exactly these bands.
// Each band job holds its own copy of band_function; empty bands are
// counted without calling it.
void run_bands(thread_pool<void>& pool, const QRect& rect, bool by_columns, int band_count,
               const std::function<void(QRect)>& band_function);

// The band of rows [first, last] of a rectangle cut into n bands.
struct row_range
{
    int first;
    int last; // inclusive; last < first for an empty band
};
std::vector<row_range> cut_rows(int first, int last, int band_count);

// Pools live for the whole process and are never destroyed, so no band
// can touch a destroyed pool during shutdown.
template <int worker_count, class Tag>
thread_pool<void>& band_pool(int first_count)
{
    static thread_pool<void>* pool = new thread_pool<void>(worker_count == 0 ? first_count : worker_count);
    return *pool;
}

struct imageless_tag;
}

// Rectangle form: cuts rect (inclusive corners) into bands of rows, or of
// columns when by_columns, runs band_function on every non-empty band and
// returns when all of this call's bands are done. worker_count 0: one band
// per worker (option or hardware); 1: one band on a single worker.
template <int worker_count = 0, class Impl>
void image_threaded_process(
    ost::image_unified<Impl>& img, QRect rect,
    const typename detail::non_deduced<std::function<void(ost::image_unified<Impl>&, QRect)>>::type& band_function,
    bool by_columns)
{
    static_assert(worker_count == 0 || worker_count == 1, "worker_count is 0 (all workers) or 1");
    const int band_count = worker_count == 0 ? detail::band_worker_count() : 1;
    thread_pool<void>& pool = detail::band_pool<worker_count, Impl>(band_count);
    ost::image_unified<Impl>* image = &img;
    std::function<void(ost::image_unified<Impl>&, QRect)> function_copy = band_function;
    detail::run_bands(pool, rect, by_columns, band_count,
                      [image, function_copy](QRect band) { function_copy(*image, band); });
}

// Rectangle form without an image.
template <int worker_count = 0>
void image_threaded_process(QRect rect, const std::function<void(QRect)>& band_function, bool by_columns)
{
    static_assert(worker_count == 0 || worker_count == 1, "worker_count is 0 (all workers) or 1");
    const int band_count = worker_count == 0 ? detail::band_worker_count() : 1;
    thread_pool<void>& pool = detail::band_pool<worker_count, detail::imageless_tag>(band_count);
    detail::run_bands(pool, rect, by_columns, band_count, band_function);
}

// Pixel-range form: the image's rows cut into one range per worker, each
// run on a thread of its own for this call. band_function gets the first
// pixel of the range's first row, the first pixel of the row after the
// range, and the byte offset of the range's first pixel. Called for every
// range, also an empty one.
template <class Impl>
void image_threaded_process(
    ost::image_unified<Impl>& img,
    const typename detail::non_deduced<std::function<void(ost::image_unified<Impl>&, ost::unified_pixel_iterator<Impl>,
                                                          ost::unified_pixel_iterator<Impl>, unsigned int)>>::type&
        band_function)
{
    using layout = unified_pixel_layout<Impl>;
    const QRect area = img.rect();
    const int height = area.height() > 0 ? area.height() : 0;
    const int band_count = detail::band_worker_count();
    unsigned char* origin = height > 0 ? layout::first_pixel(img) : nullptr;
    const std::ptrdiff_t pitch = height > 0 ? layout::row_pitch(img) : 0;
    const std::vector<detail::row_range> ranges = detail::cut_rows(0, height - 1, band_count);

    std::vector<std::unique_ptr<ost::thread>> threads;
    threads.reserve(ranges.size());
    for (const detail::row_range& range : ranges) {
        const int end_row = range.last >= range.first ? range.last + 1 : range.first;
        unified_pixel_iterator<Impl> begin{origin + range.first * pitch, origin, area.width()};
        unified_pixel_iterator<Impl> end{origin + end_row * pitch, origin, area.width()};
        const unsigned int offset = static_cast<unsigned int>(range.first * pitch);
        ost::image_unified<Impl>* image = &img;
        threads.push_back(std::make_unique<ost::thread>(
            [image, begin, end, offset, &band_function](ost::thread&) { band_function(*image, begin, end, offset); }));
    }
    for (std::unique_ptr<ost::thread>& band_thread : threads)
        band_thread->system_thread->join();
    threads.clear();
}
}
