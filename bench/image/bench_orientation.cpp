// correct_orientation on a 24-megapixel crossbreed against QImage::transformed
// with the same turn on the same image, in MPix/s (median of several runs).
// Both make a new 96 MB image per call, so both include the cost of touching
// fresh memory; the "bands only" column runs the orientation kernels through
// the band runner into a destination that is already touched.

// Local
#include "ost/image/image_unified.h"

// Qt
#include <QTransform>

// STL
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int width = 6000;
constexpr int height = 4000;
constexpr int runs = 7;

template <class F>
double median_seconds(F&& work)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}
}

int main()
{
    QImage source(width, height, QImage::Format_ARGB32);
    std::mt19937 random(1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(source.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random();
    }
    const double megapixels = double(width) * height / 1e6;
    std::printf("correct_orientation vs QImage::transformed, %d x %d ARGB32 (%.1f MPix), median of %d runs\n", width,
                height, megapixels, runs);
    std::printf("%-30s %12s %12s %9s %12s\n", "turn", "ost MPix/s", "Qt MPix/s", "ost / Qt", "bands only");

    const struct
    {
        int code;
        qreal angle;
        const char* name;
    } turns[] = {
        {3, 180, "code 3 (rotate 180)"}, {6, -90, "code 6 (90 counter-clockwise)"}, {8, 90, "code 8 (90 clockwise)"}};
    for (const auto& turn : turns) {
        const QTransform transform = QTransform().rotate(turn.angle);
        // Same pixels both ways, checked once.
        ost::image_unified<ost::image_crossbreed> check = ost::to_crossbreed(source);
        check.correct_orientation(turn.code);
        const QImage qt_result = source.transformed(transform);
        if (static_cast<const QImage&>(check) != qt_result) {
            std::printf("%s: results differ from Qt's\n", turn.name);
            return 1;
        }

        ost::image_unified<ost::image_crossbreed> image = ost::to_crossbreed(source);
        const double ost_seconds = median_seconds([&] { image.correct_orientation(turn.code); });
        QImage sink;
        const double qt_seconds = median_seconds([&] { sink = source.transformed(transform); });

        using crossbreed_image = ost::image_unified<ost::image_crossbreed>;
        crossbreed_image band_source = ost::to_crossbreed(source);
        const bool transposed = turn.code >= 5;
        crossbreed_image destination(transposed ? height : width, transposed ? width : height, true);
        const auto kernel =
            ost::image_storage_traits<ost::image_crossbreed>::orientation_kernel(turn.code, band_source, destination);
        const double band_seconds = median_seconds([&] {
            if (transposed)
                ost::image_threaded_process(destination, destination.rect(), kernel, false);
            else
                ost::image_threaded_process(band_source, band_source.rect(), kernel, false);
        });
        std::printf("%-30s %12.0f %12.0f %8.2fx %12.0f\n", turn.name, megapixels / ost_seconds, megapixels / qt_seconds,
                    qt_seconds / ost_seconds, megapixels / band_seconds);
    }
    return 0;
}
