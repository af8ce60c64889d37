// Filter benchmark on a 24-megapixel image: box blur (1 and 4 bytes per
// pixel) with the SSE2 and AVX2 bodies, the scalar reference of the tests and
// OpenCV's cv::blur; shrink from transparent against cv::erode with a
// rectangular kernel. MPix/s and ratios, at 8 workers and then at 1 (the band
// runner's pools keep their first worker count, so 8 is measured first).
//
// Every figure is measured twice, in two child processes: once with the
// allocator as every program gets it, where a block as large as an image is
// mapped when allocated and unmapped when freed, and once with freed memory
// kept mapped (mallopt), as OpenCV's preallocated target is.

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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

// 6000 × 4000 pixels, so megapixels is 24.0 and every MPix/s figure is 24 divided by the seconds.
const int width = 6000;
const int height = 4000;
const double megapixels = width * double(height) / 1e6;

using simple1 = ost::image_unified<ost::image_simple<1, unsigned char>>;
using simple4 = ost::image_unified<ost::image_simple<4, unsigned char>>;

// Best of `runs` timings of `work`, each after `prepare`, in seconds.
double best_of(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    // Starts far above any timing so the first run replaces it; prepare runs outside the timed
    // span, so refilling the image is not counted.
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

template <class Image>
void fill(Image& img, const std::vector<unsigned char>& bytes)
{
    // Precondition: the writable plane holds at least bytes.size() bytes in one contiguous run,
    // e.g. 24,000,000 for the grey image and 96,000,000 for the colour one.
    std::memcpy(img.writable_plane().data, bytes.data(), bytes.size());
}

// One figure: its heading, its name, seconds, and the seconds of the OpenCV
// call it is compared with (0: none).
struct figure
{
    std::string heading;
    std::string name;
    // A baseline of 0 means no OpenCV figure, and print_cell then leaves the ratio blank.
    double seconds = 0;
    double baseline = 0;
};

// All measurements, written to out as one figure a line.
void measure(FILE* out, bool all_figures)
{
    const bool avx2 = ost::instruction_sets::get().avx2;
    // Fixed seed, so both child processes fill the same bytes and the two columns measure
    // identical input.
    std::mt19937 generator(7);
    std::vector<unsigned char> grey(std::size_t(width) * height), colour(std::size_t(width) * height * 4);
    for (auto& b : grey)
        b = static_cast<unsigned char>(generator());
    for (auto& b : colour)
        b = static_cast<unsigned char>(generator());
    std::vector<unsigned char> mask(grey.size());
    // Opaque (255) except about one pixel in 4000 set to 0: on 24,000,000 pixels roughly 6,000
    // transparent pixels.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = (generator() % 4000 == 0) ? 0 : 255;

    // Each figure is one line of four tab-separated fields, the format measure_in_child splits.
    auto record = [out](const std::string& heading, const char* name, double seconds, double baseline) {
        std::fprintf(out, "%s\t%s\t%.9g\t%.9g\n", heading.c_str(), name, seconds, baseline);
        std::fflush(out);
    };

    simple1 grey_image(width, height, false);
    simple4 colour_image(width, height, false);
    char heading[128];
    for (int workers : {8, 1}) {
        // The worker count is set before each round, and OpenCV's thread count is matched to it
        // below so both sides use the same count.
        ost::option_registry::set_value("custom_core_count", workers);
#ifdef OST_BENCH_WITH_OPENCV
        cv::setNumThreads(workers);
#endif
        // Radius 5 and 25 give OpenCV kernels of 11 × 11 and 51 × 51 (2 × radius + 1).
        for (int radius : {5, 25}) {
            for (int bpp : {1, 4}) {
                std::snprintf(heading, sizeof heading, "box blur, %d byte(s) per pixel, radius %d, %d worker(s):", bpp,
                              radius, workers);
                // Refills the image before each run, so every timed call starts from the same
                // random bytes.
                auto prepare = [&] { bpp == 1 ? fill(grey_image, grey) : fill(colour_image, colour); };
                const double sse2 = best_of(3, prepare, [&] {
                    bpp == 1 ? ost::blur_box_bpp1_sse2(grey_image, radius, true, true)
                             : ost::blur_box_bpp4_sse2_simple4(colour_image, radius, true, true);
                });
                double opencv = 0;
#ifdef OST_BENCH_WITH_OPENCV
                {
                    // source wraps the vector's bytes without copying and target is allocated once
                    // outside the timed call, which is why OpenCV's prepare is empty.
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
                    record(heading, "AVX2 body", avx, opencv);
                }
                record(heading, "SSE2 body", sse2, opencv);
                // Recorded only when OpenCV ran; its baseline is itself, so its ratio prints
                // x1.00.
                if (opencv > 0)
                    record(heading, "cv::blur", opencv, opencv);
                // The scalar reference is timed once, only in the default-allocator child and only
                // at 8 workers and radius 5, so the other column shows a dash for it.
                if (all_figures && workers == 8 && radius == 5) {
                    reference::picture in(width, height, bpp);
                    in.bytes = bpp == 1 ? grey : colour;
                    const double scalar = best_of(
                        1, [] {},
                        [&] {
                            // The volatile read of the first byte keeps the result in use, so the
                            // call cannot be dropped as unused.
                            volatile auto result =
                                reference::box_blur(in, radius, true, true,
                                                    avx2 ? reference::isa::avx2 : reference::isa::sse2, workers)
                                    .bytes[0];
                            (void)result;
                        });
                    record(heading, "scalar reference (1 thread)", scalar, opencv);
                }
            }
            std::snprintf(heading, sizeof heading, "shrink from transparent, radius %d, %d worker(s):", radius,
                          workers);
            auto prepare = [&] { fill(grey_image, mask); };
            const double sse2 =
                best_of(3, prepare, [&] { ost::shrink_from_transparent_bpp1_sse2_simple1(grey_image, radius); });
            double opencv = 0;
#ifdef OST_BENCH_WITH_OPENCV
            {
                cv::Mat source(height, width, CV_8UC1, mask.data());
                cv::Mat target(height, width, CV_8UC1);
                // A filled (2r+1)-square kernel, so erode takes the minimum over the same window
                // the shrink uses.
                const cv::Mat kernel =
                    cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1));
                opencv = best_of(
                    3, [] {}, [&] { cv::erode(source, target, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE); });
            }
#endif
            if (avx2)
                record(heading, "AVX2 body",
                       best_of(3, prepare, [&] { ost::shrink_from_transparent_bpp1_avx2_simple1(grey_image, radius); }),
                       opencv);
            record(heading, "SSE2 body", sse2, opencv);
            if (opencv > 0)
                record(heading, "cv::erode (rectangle)", opencv, opencv);
        }
    }
}

// Runs measure in a child process, before this process has any thread, and
// reads its figures back.
std::vector<figure> measure_in_child(bool keep_freed_memory_mapped)
{
    // An empty vector is returned when the pipe cannot be made, and main then prints no rows.
    std::vector<figure> figures;
    int ends[2];
    if (::pipe(ends) != 0)
        return figures;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (keep_freed_memory_mapped) {
            // No allocation goes to mmap and freed memory is trimmed only above 1 GiB, so a freed
            // image-sized block stays mapped for the next allocation; this is set only in the
            // child, leaving the parent untouched.
            mallopt(M_MMAP_MAX, 0);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
        }
        FILE* out = ::fdopen(ends[1], "w");
        // The scalar reference is requested only for the default-allocator run.
        measure(out, !keep_freed_memory_mapped);
        // Closing flushes the last lines into the pipe before _exit, which skips the destructors
        // and atexit handlers of the copied parent.
        std::fclose(out);
        ::_exit(0);
    }
    ::close(ends[1]);
    FILE* in = ::fdopen(ends[0], "r");
    char line[512];
    // Splits at up to three tabs; e.g. "h\tn\t0.5\t0\n" gives h, n, 0.5 and "0\n", and atof
    // ignores the newline. A line with fewer tabs leaves fields[3] null and is skipped.
    while (in && std::fgets(line, sizeof line, in)) {
        figure f;
        char* fields[4] = {};
        char* next = line;
        for (char*& field : fields) {
            field = next;
            next = next ? std::strchr(next, '\t') : nullptr;
            if (next)
                *next++ = '\0';
        }
        if (!fields[3])
            continue;
        f.heading = fields[0];
        f.name = fields[1];
        f.seconds = std::atof(fields[2]);
        f.baseline = std::atof(fields[3]);
        figures.push_back(f);
    }
    if (in)
        std::fclose(in);
    // Reaps the child once its output has reached end of file.
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

// A null figure prints a dash; otherwise e.g. 0.1 s gives 24/0.1 = 240.0 MPix/s and an OpenCV
// baseline of 0.05 s gives x0.50.
void print_cell(const figure* f)
{
    if (!f) {
        std::printf("  %20s", "-");
        return;
    }
    char ratio[16] = "";
    if (f->baseline > 0)
        std::snprintf(ratio, sizeof ratio, "x%.2f", f->baseline / f->seconds);
    std::printf("  %7.1f MPix/s %6s", megapixels / f->seconds, ratio);
}

} // namespace

int main()
{
    std::printf("bench_filters: %dx%d (%.1f MPix), AVX2 %s%s\n", width, height, megapixels,
                ost::instruction_sets::get().avx2 ? "yes" : "no",
#ifdef OST_BENCH_WITH_OPENCV
                ", OpenCV " CV_VERSION
#else
                ", without OpenCV"
#endif
    );
    // Flushed before forking, so the header is written once, ahead of the table, and is not left
    // in the buffer the children inherit.
    std::fflush(stdout);
    // The two children run one after the other, so their timings never overlap.
    const std::vector<figure> plain = measure_in_child(false);
    const std::vector<figure> kept = measure_in_child(true);

    std::printf("x: OpenCV's time / this time (above 1: faster than OpenCV)\n");
    std::printf("%-36s  %21s  %21s\n", "", "default allocator", "freed memory mapped");
    std::string heading;
    // Rows follow the default-allocator run's order; a heading is printed when it changes from the
    // previous row.
    for (const figure& f : plain) {
        if (f.heading != heading) {
            heading = f.heading;
            std::printf("%s\n", heading.c_str());
        }
        const figure* other = nullptr;
        // The matching kept figure is found by heading and name; when none matches, print_cell
        // shows a dash.
        for (const figure& k : kept)
            if (k.heading == f.heading && k.name == f.name)
                other = &k;
        std::printf("  %-34s", f.name.c_str());
        print_cell(&f);
        print_cell(other);
        std::printf("\n");
    }
    return 0;
}
