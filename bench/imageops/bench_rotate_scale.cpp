// Rotation (SSE2 body, AVX2 body, QImage::transformed) and bilinear
// down-scaling (scaled_bilinear, QImage::scaled, OpenCV's area resize) of a
// 24-megapixel image: megapixels of source per second, best of several runs.

// Local
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"

// Qt
#include <QCoreApplication>
#include <QImage>
#include <QTransform>

#ifdef OST_BENCH_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

// STL
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
// These sizes fix the source at 24 megapixels. megapixels_per_second always divides this source
// size by the time, so the down-scaling rows also count source pixels, not the 2000x1333 output.
constexpr int width = 6000;
constexpr int height = 4000;
constexpr int runs = 5;

// The first, untimed call absorbs one-off costs. After it, the minimum of the runs timed calls is
// kept, so noise from other work can only make a run slower and drop out.
double best_seconds(const std::function<void()>& work)
{
    work(); // warm-up: pools, caches, page faults
    // Starts far above any real duration, so the first timed run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Example: 0.1 s gives 6000 * 4000 / 1e6 / 0.1 = 240 MPix/s.
double megapixels_per_second(double seconds)
{
    return double(width) * height / 1e6 / seconds;
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QImage photo(width, height, QImage::Format_ARGB32);
    std::mt19937 random(7);
    // Each pixel is opaque, with red and green from patterns of x and y and the low six bits of
    // blue random. The fixed seed makes every run rotate and scale the same pixels.
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(photo.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | ((x * 3 + y) & 0xff) << 16 | ((x ^ y) & 0xff) << 8 | (random() & 0x3f);
    }
    // Converted once and outside any timing, so the ost rows time only rotated or scaled_bilinear
    // on this image, while the Qt rows work on photo.
    const ost::image_unified<ost::image_crossbreed> image = ost::to_crossbreed(photo);
    const bool has_avx2 = ost::instruction_sets::get().avx2;
    // Results go to standard error; standard output carries the operations' timer lines.
    std::FILE* out = stderr;
    auto print = [out](const char* text) { std::fputs(text, out); };

    char line[256];
    std::snprintf(line, sizeof line, "Rotation by 17 degrees, bilinear, %dx%d ARGB32 (ratio: against Qt)\n", width,
                  height);
    print(line);
    const double qt_rotate = best_seconds([&] {
        // Storing the width in a volatile keeps the result in use. The transformed image is
        // dropped at the end of the statement, so its allocation and release fall inside the timed
        // call.
        volatile int keep = photo.transformed(QTransform().rotate(17.0), Qt::SmoothTransformation).width();
        (void)keep;
    });
    // The flag stays set for the whole SSE2 measurement. It must be cleared before the AVX2
    // measurement, or that one would time the SSE2 body as well.
    ost::detail::force_no_avx2(true);
    const double sse2 = best_seconds([&] { (void)image.rotated(17.0f, true); });
    ost::detail::force_no_avx2(false);
    // Without AVX2 this stays 0.0 and is never divided by, because its row is only printed under
    // has_avx2.
    const double avx2 = has_avx2 ? best_seconds([&] { (void)image.rotated(17.0f, true); }) : 0.0;
    // Qt is the reference here, so its own ratio is 1.00. The other rows show qt_rotate / theirs,
    // where a value above 1 means faster than Qt.
    std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx\n", "QImage::transformed (smooth)",
                  megapixels_per_second(qt_rotate), 1.0);
    print(line);
    std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx\n", "rotated, SSE2 body",
                  megapixels_per_second(sse2), qt_rotate / sse2);
    print(line);
    if (has_avx2) {
        std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx  (%.2fx SSE2)\n", "rotated, AVX2 body",
                      megapixels_per_second(avx2), qt_rotate / avx2, sse2 / avx2);
        print(line);
    }

    std::snprintf(line, sizeof line, "Down-scaling to %dx%d (ratio: against OpenCV, else Qt)\n", width / 3, height / 3);
    print(line);
    const double ours = best_seconds([&] { (void)image.scaled_bilinear(width / 3, height / 3); });
    const double qt_scale = best_seconds([&] {
        volatile int keep =
            photo.scaled(width / 3, height / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).width();
        (void)keep;
    });
    // Defaults to Qt. When built with OpenCV, the OpenCV time replaces it, and the Qt row then
    // shows its ratio against OpenCV.
    double reference = qt_scale;
#ifdef OST_BENCH_WITH_OPENCV
    // Wraps photo's pixels as four 8-bit channels per pixel, with photo's row stride. target is
    // reused across the timed runs, so after the warm-up cv::resize can keep writing into the same
    // buffer.
    const cv::Mat source(height, width, CV_8UC4, photo.bits(), std::size_t(photo.bytesPerLine()));
    cv::Mat target;
    const double opencv =
        best_seconds([&] { cv::resize(source, target, cv::Size(width / 3, height / 3), 0, 0, cv::INTER_AREA); });
    reference = opencv;
    std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx\n", "cv::resize (INTER_AREA)",
                  megapixels_per_second(opencv), 1.0);
    print(line);
#endif
    std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx\n", "QImage::scaled (smooth)",
                  megapixels_per_second(qt_scale), reference / qt_scale);
    print(line);
    // Prints both ratios: against the reference, and against Qt even when OpenCV is the reference.
    std::snprintf(line, sizeof line, "  %-42s %8.1f MPix/s  %6.2fx  (%.2fx Qt)\n", "scaled_bilinear",
                  megapixels_per_second(ours), reference / ours, qt_scale / ours);
    print(line);
    return 0;
}
