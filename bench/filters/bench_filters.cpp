// Filter benchmark on a 24-megapixel image: box blur (1 and 4 bytes per
// pixel) with the SSE2 and AVX2 bodies, the scalar reference of the tests and
// OpenCV's cv::blur; shrink from transparent against cv::erode with a
// rectangular kernel. MPix/s and ratios, at 8 workers and then at 1 (the band
// runner's pools keep their first worker count, so 8 is measured first).

#include "tst_filters_reference.h"

#include "ost/filters/blur_box.h"
#include "ost/image/image_unified.h"
#include "ost/core/instruction_sets.h"
#include "ost/core/option_registry.h"
#include "ost/filters/shrink_from_transparent.h"

#ifdef OST_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace
{

const int width = 6000;
const int height = 4000;
const double megapixels = width * double(height) / 1e6;

using simple1 = ost::image_unified<ost::image_simple<1, unsigned char>>;
using simple4 = ost::image_unified<ost::image_simple<4, unsigned char>>;

// Best of `runs` timings of `work`, each after `prepare`, in seconds.
double best_of(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
    }
    return best;
}

void report(const char* what, double seconds, double baseline = 0)
{
    std::printf("  %-34s %9.1f MPix/s", what, megapixels / seconds);
    if (baseline > 0)
        std::printf("   x%.2f", baseline / seconds);
    std::printf("\n");
}

template <class Image>
void fill(Image& img, const std::vector<unsigned char>& bytes)
{
    std::memcpy(img.writable_plane().data, bytes.data(), bytes.size());
}

} // namespace

int main()
{
    // Keep freed blocks in the heap: each call's temporary image then reuses
    // memory that is already mapped, as OpenCV's preallocated target does.
    // (A fresh 96 MB block costs 24,000 page faults per call.)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const bool avx2 = ost::instruction_sets::get().avx2;
    std::mt19937 generator(7);
    std::vector<unsigned char> grey(std::size_t(width) * height), colour(std::size_t(width) * height * 4);
    for (auto& b : grey)
        b = static_cast<unsigned char>(generator());
    for (auto& b : colour)
        b = static_cast<unsigned char>(generator());
    std::vector<unsigned char> mask(grey.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = (generator() % 4000 == 0) ? 0 : 255;

    std::printf("bench_filters: %dx%d (%.1f MPix), AVX2 %s%s\n", width, height, megapixels, avx2 ? "yes" : "no",
#ifdef OST_BENCH_WITH_OPENCV
                ", OpenCV " CV_VERSION
#else
                ", without OpenCV"
#endif
    );

    simple1 grey_image(width, height, false);
    simple4 colour_image(width, height, false);
    for (int workers : {8, 1}) {
        ost::option_registry::set_value("custom_core_count", workers);
#ifdef OST_BENCH_WITH_OPENCV
        cv::setNumThreads(workers);
#endif
        for (int radius : {5, 25}) {
            for (int bpp : {1, 4}) {
                std::printf("box blur, %d byte(s) per pixel, radius %d, %d worker(s):\n", bpp, radius, workers);
                auto prepare = [&] { bpp == 1 ? fill(grey_image, grey) : fill(colour_image, colour); };
                const double sse2 = best_of(3, prepare, [&] {
                    bpp == 1 ? ost::blur_box_bpp1_sse2(grey_image, radius, true, true)
                             : ost::blur_box_bpp4_sse2_simple4(colour_image, radius, true, true);
                });
                double fastest = sse2;
                double opencv = 0;
#ifdef OST_BENCH_WITH_OPENCV
                {
                    cv::Mat source(height, width, bpp == 1 ? CV_8UC1 : CV_8UC4, bpp == 1 ? grey.data() : colour.data());
                    cv::Mat target(height, width, bpp == 1 ? CV_8UC1 : CV_8UC4);
                    opencv = best_of(
                        3, [] {},
                        [&] {
                            cv::blur(source, target, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1),
                                     cv::BORDER_REPLICATE);
                        });
                }
#endif
                if (avx2) {
                    const double avx = best_of(3, prepare, [&] {
                        bpp == 1 ? ost::blur_box_bpp1_avx2(grey_image, radius, true, true)
                                 : ost::blur_box_bpp4_avx2_simple4(colour_image, radius, true, true);
                    });
                    fastest = avx;
                    report("AVX2 body", avx);
                }
                report("SSE2 body", sse2, opencv);
                if (opencv > 0)
                    report("cv::blur", opencv, opencv);
                if (workers == 8 && radius == 5) {
                    reference::picture in(width, height, bpp);
                    in.bytes = bpp == 1 ? grey : colour;
                    const double scalar = best_of(
                        1, [] {},
                        [&] {
                            volatile auto out =
                                reference::box_blur(in, radius, true, true,
                                                    avx2 ? reference::isa::avx2 : reference::isa::sse2, workers)
                                    .bytes[0];
                            (void)out;
                        });
                    report("scalar reference (1 thread)", scalar, opencv);
                }
                if (opencv > 0)
                    std::printf("  fastest body vs cv::blur: x%.2f\n", opencv / fastest);
            }
            std::printf("shrink from transparent, radius %d, %d worker(s):\n", radius, workers);
            auto prepare = [&] { fill(grey_image, mask); };
            const double sse2 =
                best_of(3, prepare, [&] { ost::shrink_from_transparent_bpp1_sse2_simple1(grey_image, radius); });
            double fastest = sse2, opencv = 0;
#ifdef OST_BENCH_WITH_OPENCV
            {
                cv::Mat source(height, width, CV_8UC1, mask.data());
                cv::Mat target(height, width, CV_8UC1);
                const cv::Mat kernel =
                    cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1));
                opencv = best_of(
                    3, [] {}, [&] { cv::erode(source, target, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE); });
            }
#endif
            if (avx2) {
                fastest =
                    best_of(3, prepare, [&] { ost::shrink_from_transparent_bpp1_avx2_simple1(grey_image, radius); });
                report("AVX2 body", fastest, opencv);
            }
            report("SSE2 body", sse2, opencv);
            if (opencv > 0) {
                report("cv::erode (rectangle)", opencv, opencv);
                std::printf("  fastest body vs cv::erode: x%.2f\n", opencv / fastest);
            }
        }
    }
    return 0;
}
