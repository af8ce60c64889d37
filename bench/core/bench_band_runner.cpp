// Band runner against one thread: a memory-bound per-pixel pass (invert the
// colour, keep alpha) over a 24-megapixel ARGB image.
//   bench_band_runner [repetitions]

// Local
#include "ost/core/image_threaded_process.h"

// Qt
#include <QRect>

// STL
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// 6000 × 4000 = 24,000,000 pixels, 96 MB at four bytes each.
constexpr int width = 6000;
constexpr int height = 4000;

// Works on rows first_row through last_row inclusive; XOR with 0x00ffffff flips the three low
// (colour) bytes and leaves the high (alpha) byte, so two passes restore the image.
void invert_rows(std::uint32_t* pixels, int first_row, int last_row)
{
    for (int y = first_row; y <= last_row; ++y) {
        std::uint32_t* row = pixels + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] ^= 0x00ffffffu;
    }
}

template <class Pass>
double best_seconds(int repetitions, Pass pass)
{
    // Starts at 1e9 s so the first timing replaces it; the minimum over all runs is kept.
    double best = 1e9;
    for (int run = 0; run < repetitions; ++run) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}
}

int main(int argc, char* argv[])
{
    // At least one run: a missing argument gives 10, and a non-number or a value below 1 gives 1.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<std::uint32_t> image(std::size_t(width) * height, 0xff336699u);
    std::uint32_t* pixels = image.data();
    const QRect rect(0, 0, width, height);
    const double megapixels = double(width) * height / 1e6;

    // Warm-up: touches every page and creates the runner's pool.
    invert_rows(pixels, 0, height - 1);
    // band.bottom() is inclusive, which matches invert_rows' inclusive last_row.
    ost::image_threaded_process(
        rect, [pixels](QRect band) { invert_rows(pixels, band.top(), band.bottom()); }, false);

    const double single = best_seconds(repetitions, [&] { invert_rows(pixels, 0, height - 1); });
    const double banded = best_seconds(repetitions, [&] {
        ost::image_threaded_process(
            rect, [pixels](QRect band) { invert_rows(pixels, band.top(), band.bottom()); }, false);
    });

    std::printf("image: %d x %d ARGB (%.1f MPix), best of %d runs, %d bands (hardware threads %u)\n", width, height,
                megapixels, repetitions, ost::detail::band_worker_count(), std::thread::hardware_concurrency());
    std::printf("one thread:  %8.1f MPix/s  (%.2f ms)\n", megapixels / single, single * 1e3);
    std::printf("band runner: %8.1f MPix/s  (%.2f ms)\n", megapixels / banded, banded * 1e3);
    std::printf("speed-up:    %8.2f x\n", single / banded);
    // Alpha stays 0xff through every XOR, so image[0] is never 0 and the exit code is 0; reading
    // it ties the exit code to the passes' writes.
    return image[0] == 0 ? 1 : 0;
}
