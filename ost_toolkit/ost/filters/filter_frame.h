#pragma once

// The frame the separable filters share: a temporary of the image's size,
// a row pass from the image into the temporary and a column pass back, each
// cut into bands on the band runner, measured by a silent step timer.
// Included by the filter sources only.

#include "ost/filters/blur_box_kernels.h"
#include "ost/filters/filter_plane.h"
#include "ost/filters/filter_scratch.h"
#include "ost/core/image_threaded_process.h"
#include "ost/image/image_unified.h"
#include "ost/core/timer.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <optional>
#include <string>

namespace ost
{
namespace filter_detail
{

// Row kernel: (source, destination, radius, y1, y2).
using row_kernel = void (*)(const filter_plane&, const filter_plane&, int, int, int);
// Column kernel: (source, destination, radius, x1, x2, y1, y2).
using column_kernel = void (*)(const filter_plane&, const filter_plane&, int, int, int, int, int);

// Copies the pixels of one plane into another of the same size.
inline void copy_plane(const filter_plane& from, const filter_plane& to, int pixel_bytes)
{
    const std::size_t row_bytes = static_cast<std::size_t>(from.width) * static_cast<std::size_t>(pixel_bytes);
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.row(y), from.row(y), row_bytes);
}

struct pass_options
{
    const char* timer_name;
    int pixel_bytes;
    bool rows = true; // box blur's pass switches
    bool columns = true;
    bool one_worker_rows = false; // the four-byte box blur's row pass
    bool nested_timers = false; // "rows" and "columns" timers (box blur)
};

// Runs both passes over img. A skipped pass copies its source into its
// destination, so the image keeps its own storage, metadata and profile.
template <class Impl>
void run_filter_passes(image_unified<Impl>& img, int radius, row_kernel rows_kernel, column_kernel columns_kernel,
                       const pass_options& options)
{
    const int width = img.size().width();
    const int height = img.size().height();
    const long long bytes = static_cast<long long>(width) * height * options.pixel_bytes;
    ost::timer total(options.timer_name, false, static_cast<std::uint64_t>(std::max(bytes, 0LL)));
    if (width <= 0 || height <= 0)
        return;
    // The temporary's pixels: memory kept from an earlier call where it fits
    // (dense rows, whatever the image's own stride), else a temporary image
    // of the same kind, which reports its own failure.
    const std::ptrdiff_t row_bytes = static_cast<std::ptrdiff_t>(width) * options.pixel_bytes;
    const scratch_block block(static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height));
    filter_plane temporary_pixels{block.data(), width, height, row_bytes};
    std::optional<image_unified<Impl>> temporary;
    if (!block.data()) {
        temporary.emplace(width, height, false);
        if (!image_unified<Impl>::traits::has_pixels(*temporary)) {
            // a crossbreed that could not be allocated has been reported; a
            // FreeImage bitmap that could not be allocated says nothing itself
            if constexpr (std::is_same<Impl, image_crossbreed>::value)
                return;
            else
                throw std::bad_alloc();
        }
        temporary_pixels = temporary->writable_plane();
    }
    total.lap("init", 0);
    // taken here, on the calling thread: a shared crossbreed detaches now
    const filter_plane image_pixels = img.writable_plane();
    if (image_pixels.empty() || temporary_pixels.empty())
        return;
    // The band functions work on the planes they capture; the image given
    // to the runner only passes through.
    const QRect whole(0, 0, width, height);

    {
        std::optional<ost::timer> rows_timer;
        if (options.nested_timers)
            rows_timer.emplace("rows", false);
        if (options.rows) {
            auto band_function = [&](image_unified<Impl>&, QRect band) {
                rows_kernel(image_pixels, temporary_pixels, radius, band.top(), band.bottom());
            };
            if (options.one_worker_rows)
                image_threaded_process<1>(img, whole, band_function, false);
            else
                image_threaded_process<0>(img, whole, band_function, false);
        } else {
            copy_plane(image_pixels, temporary_pixels, options.pixel_bytes);
        }
    }
    total.lap("rows", 0);
    {
        std::optional<ost::timer> columns_timer;
        if (options.nested_timers)
            columns_timer.emplace("columns", false);
        if (options.columns) {
            image_threaded_process<0>(
                img, whole,
                [&](image_unified<Impl>&, QRect band) {
                    columns_kernel(temporary_pixels, image_pixels, radius, band.left(), band.right(), band.top(),
                                   band.bottom());
                },
                true);
        } else {
            copy_plane(temporary_pixels, image_pixels, options.pixel_bytes);
        }
    }
    total.lap("columns", 0);
}

// Box blur body: both passes, or the one switched on.
template <class Impl>
void box_body(image_unified<Impl>& img, int radius, bool rows, bool columns, int pixel_bytes, bool avx2)
{
    if (!rows && !columns)
        return;
    pass_options options;
    options.timer_name = pixel_bytes == 1 ? "blur_box_bpp1 total blur" : "blur_box_bpp4 total blur";
    options.pixel_bytes = pixel_bytes;
    options.rows = rows;
    options.columns = columns;
    options.one_worker_rows = pixel_bytes == 4;
    options.nested_timers = true;
    if (pixel_bytes == 1)
        run_filter_passes(img, radius, avx2 ? blur_box_rows_bpp1_avx2 : blur_box_rows_bpp1_sse2,
                          avx2 ? blur_box_columns_bpp1_avx2 : blur_box_columns_bpp1_sse2, options);
    else
        run_filter_passes(img, radius, avx2 ? blur_box_rows_bpp4_avx2 : blur_box_rows_bpp4_sse2,
                          avx2 ? blur_box_columns_bpp4_avx2 : blur_box_columns_bpp4_sse2, options);
}

// Blur of transparent neighbours and shrink from transparent: both passes
// over bands of rows and of columns on all workers.
template <class Impl>
void two_pass_body(image_unified<Impl>& img, int radius, const char* timer_name, int pixel_bytes,
                   row_kernel rows_kernel, column_kernel columns_kernel)
{
    pass_options options;
    options.timer_name = timer_name;
    options.pixel_bytes = pixel_bytes;
    run_filter_passes(img, radius, rows_kernel, columns_kernel, options);
}

} // namespace filter_detail
} // namespace ost
