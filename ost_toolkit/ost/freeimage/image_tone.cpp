// gamma, adjust_black_white and pack of image_unified, for the storages they serve.

// Local
#include "ost/image/image_tone_kernels.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/timer.h"

// STL
#include <cmath>
#include <iostream>
#include <mutex>
#include <vector>

namespace ost
{
namespace
{
// The pixel sizes the tone operations work on. A storage of fixed size
// answers by its size (image_simple<3> by 3: neither).
bool gamma_supports(int bytes)
{
    return bytes == 1 || bytes == 4 || bytes == 8;
}

// One-byte pixels are refused here, though gamma takes them.
bool levels_support(int bytes)
{
    return bytes == 4 || bytes == 8;
}

// What find_points returns: black in per-channel units and the factor that maps white − black onto
// the full range.
struct black_white_points
{
    float black;
    float scale;
    // False when the white point is not above the black point: there is no
    // range to stretch, and the pixels stay as they are.
    bool stretch;
};

// The histogram counts R + G + B sums, so a bin divided by 3 gives a per-channel level. Each scan
// stops at the first bin where the running count passes threshold. Black then steps one bin down
// and white one bin up. If no bin passes, black stays at last / 3 and white at 0, so there is no
// stretch.
black_white_points find_points(const std::vector<int>& histogram, int threshold, float top)
{
    const int last = int(histogram.size()) - 1;
    const float last_third = float(last) / 3.0f;
    float black = last_third;
    long long sum = 0;
    for (int i = 0; i <= last; ++i) {
        sum += histogram[std::size_t(i)];
        if (sum > threshold) {
            // Bin 0 has no bin below it, so black never goes negative.
            black = i == 0 ? 0.0f : float(i - 1) / 3.0f;
            break;
        }
    }
    float white = 0.0f;
    sum = 0;
    for (int i = last; i >= 0; --i) {
        sum += histogram[std::size_t(i)];
        if (sum > threshold) {
            // The last bin has no bin above it, so white stays at last / 3.
            white = i == last ? last_third : float(i + 1) / 3.0f;
            break;
        }
    }
    if (!(white > black))
        return {black, 0.0f, false};
    // Example with 765 bins: the dark scan passes at bin 31, giving black 30 / 3 = 10, and the
    // bright scan passes at 700, giving white 701 / 3 ≈ 233.67. Then scale = 255 / 223.67 ≈ 1.14.
    return {black, top / (white - black), true};
}
} // namespace

// Builds a lookup table for the exponent, then hands pixel ranges to image_threaded_process, which
// runs the matching tone kernel on each.
template <class Impl>
void image_unified<Impl>::gamma(float g)
{
    timer clock("gamma");
    const int bytes = bytes_per_pixel();
    if (!gamma_supports(bytes)) {
        std::cout << "gamma"
                  << " does not support images with " << bytes
                  << " bytes per pixel. Only 1, 4 or 8 bytes per pixel are supported." << std::endl;
        return;
    }
    using range_function = std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>,
                                              unified_pixel_iterator<Impl>, unsigned int)>;
    // Eight-byte pixels use a 65536-entry table of 16-bit levels. With g = 0.5, 16384 maps to
    // round(65535 × 0.5) = 32768.
    if (bytes == 8) {
        std::vector<int> table(65536);
        for (int i = 0; i < 65536; ++i)
            table[std::size_t(i)] = int(std::lround(65535.0 * std::pow(double(i) / 65535.0, double(g))));
        clock.lap("calc gamma lut 16bit");
        const int* lut = table.data();
        // The lambdas hold only a pointer into the table, so it must stay alive until
        // image_threaded_process returns.
        image_threaded_process(*this,
                               range_function([lut](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                    unified_pixel_iterator<Impl> end, unsigned int) {
                                   tone_kernels::gamma_8(begin.pixel, end.pixel, lut);
                               }));
    } else {
        // Other sizes use 256 entries. With g = 2, 64 maps to round(255 × (64/255)²) = 16.
        unsigned char table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<unsigned char>(std::lround(255.0f * std::pow(float(i) / 255.0f, g)));
        clock.lap("calc gamma lut 8bit");
        const unsigned char* lut = table;
        const bool one_byte = bytes == 1;
        image_threaded_process(*this,
                               range_function([lut, one_byte](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                              unified_pixel_iterator<Impl> end, unsigned int) {
                                   if (one_byte)
                                       tone_kernels::gamma_1(begin.pixel, end.pixel, lut);
                                   else
                                       tone_kernels::gamma_4(begin.pixel, end.pixel, lut);
                               }));
    }
    clock.lap("apply lut");
}

// percent is the share of all pixels, at each end, allowed beyond the black and white points.
// Four-byte pixels are counted on this thread and eight-byte pixels in parallel. The stretch runs
// in parallel, and only when find_points found a range.
template <class Impl>
void image_unified<Impl>::adjust_black_white(float percent)
{
    timer clock("adjust_black_white");
    const int bytes = bytes_per_pixel();
    if (!levels_support(bytes)) {
        std::cout << "adjust_black_white"
                  << " does not support images with " << bytes
                  << " bytes per pixel. Only 4 or 8 bytes per pixel are supported." << std::endl;
        return;
    }
    using range_function = std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>,
                                              unified_pixel_iterator<Impl>, unsigned int)>;
    const image_plane pixels = writable_plane();
    const float share = percent / 100.0f;
    // Example: 1000 × 1000 pixels at percent 0.1 give a threshold of about 1000 pixels.
    const int threshold = int(share * float(double(pixels.width) * double(pixels.height)));

    black_white_points points{};
    if (bytes == 4) {
        // Bins 0 to 764 hold R + G + B of the first three bytes. The one sum of 765, all three at
        // 255, is folded into bin 764.
        std::vector<int> histogram(765, 0);
        for (int y = 0; y < pixels.height; ++y) {
            // Rows are read through the plane's stride, and the fourth byte of each pixel is not
            // counted.
            const unsigned char* row = pixels.row(y);
            for (int x = 0; x < pixels.width; ++x) {
                const int sum = row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
                ++histogram[std::size_t(std::min(sum, 764))];
            }
        }
        clock.lap("count pixel brightness");
        points = find_points(histogram, threshold, 255.0f);
        clock.lap("calculate black and white point");
        if (points.stretch)
            image_threaded_process(*this,
                                   range_function([points](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                           unified_pixel_iterator<Impl> end, unsigned int) {
                                       tone_kernels::levels_4(begin.pixel, end.pixel, points.black, points.scale);
                                   }));
    } else {
        // Each range adds into the one shared histogram under the mutex. Both are locals captured
        // by pointer, so they must outlive image_threaded_process.
        std::vector<int> histogram(tone_kernels::histogram_bins, 0);
        std::mutex histogram_mutex;
        int* shared = histogram.data();
        std::mutex* guard = &histogram_mutex;
        image_threaded_process(*this,
                               range_function([shared, guard](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                              unified_pixel_iterator<Impl> end, unsigned int) {
                                   tone_kernels::histogram_8(begin.pixel, end.pixel, tone_kernels::histogram_limit,
                                                             *guard, shared);
                               }));
        clock.lap("count pixel brightness");
        points = find_points(histogram, threshold, 65535.0f);
        clock.lap("calculate black and white point");
        if (points.stretch)
            image_threaded_process(*this,
                                   range_function([points](image_unified<Impl>&, unified_pixel_iterator<Impl> begin,
                                                           unified_pixel_iterator<Impl> end, unsigned int) {
                                       tone_kernels::levels_8(begin.pixel, end.pixel, points.black, points.scale);
                                   }));
    }
    clock.lap("adjust image");
}

// Replaces this image with a new one of red's size, then fills it band by band from the red and
// green planes through pack_4. The old pixels go to fresh and are released when it leaves scope;
// their size only feeds the timer's byte count.
template <class Impl>
void image_unified<Impl>::pack(const simple_1& red, const simple_1& green)
{
    const QSize old_size = size();
    timer clock("pack", true, std::uint64_t(old_size.width()) * std::uint64_t(old_size.height()) * bytes_per_pixel());
    image_unified fresh(red.width, red.height, true);
    // The swap must come before writable_plane, so that target points into the new pixels.
    swap(fresh);
    const image_plane target = writable_plane();
    const image_plane red_plane = red.plane();
    const image_plane green_plane = green.plane();
    // Only the planes are copied into the lambda, so red and green must stay alive and unchanged
    // until the call returns.
    image_threaded_process(*this, rect(),
                           std::function<void(image_unified<Impl>&, QRect)>(
                               [target, red_plane, green_plane](image_unified<Impl>&, QRect band) {
                                   tone_kernels::pack_4(target, red_plane, green_plane, band);
                               }),
                           false);
}

using simple_grey = image_simple<1, unsigned char>;
using simple_rgb = image_simple<3, unsigned char>;
using simple_bgra = image_simple<4, unsigned char>;

// gamma and adjust_black_white are instantiated for all five storages, pack only for the three
// four-byte-capable ones listed below.
template void image_unified<simple_grey>::gamma(float);
template void image_unified<simple_rgb>::gamma(float);
template void image_unified<simple_bgra>::gamma(float);
template void image_unified<image_freeimage>::gamma(float);
template void image_unified<image_crossbreed>::gamma(float);
template void image_unified<simple_grey>::adjust_black_white(float);
template void image_unified<simple_rgb>::adjust_black_white(float);
template void image_unified<simple_bgra>::adjust_black_white(float);
template void image_unified<image_freeimage>::adjust_black_white(float);
template void image_unified<image_crossbreed>::adjust_black_white(float);
template void image_unified<simple_bgra>::pack(const simple_1&, const simple_1&);
template void image_unified<image_freeimage>::pack(const simple_1&, const simple_1&);
template void image_unified<image_crossbreed>::pack(const simple_1&, const simple_1&);
} // namespace ost
