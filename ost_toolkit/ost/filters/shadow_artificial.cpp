// The drop shadow's body, shared by the SSE2 and AVX2 entries, which differ
// in their strength, subtract and apply band kernels and in their pools.

#include "ost/filters/shadow_artificial.h"

#include "ost/filters/blur_box.h"
#include "ost/core/image_threaded_process.h"
#include "ost/image/image_unified.h"
#include "ost/filters/shadow_artificial_kernels.h"
#include "ost/core/thread_pool.h"
#include "ost/core/timer.h"

#include <QRect>

#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <thread>

namespace ost
{

namespace
{

using grey_image = image_unified<image_simple<1, unsigned char>>;

// The three band kernels that differ between the SSE2 and AVX2 entries. Each works on the rows y1
// to y2 inclusive, which it gets from QRect top() and bottom().
struct shadow_kernels
{
    void (*strength)(const filter_plane&, float, int, int);
    void (*subtract)(const filter_plane&, const filter_plane&, int, int);
    void (*apply)(const filter_plane&, const filter_plane&, int, int);
};

// float(m) x fraction cut toward zero, saturated to int (NaN gives 0).
int length_of(int m, float fraction)
{
    const float value = static_cast<float>(m) * fraction;
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// Timer laps take an int byte count, so large areas are capped at INT_MAX.
int lap_bytes(long long bytes)
{
    return static_cast<int>(std::min<long long>(bytes, INT_MAX));
}

void shadow_body(thread_pool<void>& pool, const shadow_kernels& kernels, image_access<pixel_argb> view, float strength,
                 float shadow_blur, float mask_blur, float mask_offset, float mask_row_blur)
{
    // Negative sizes count as 0, which makes the area 0 and lets the steps guarded by area > 0
    // skip.
    const int width = std::max(view.width, 0);
    const int height = std::max(view.height, 0);
    const long long area = static_cast<long long>(width) * height;
    // not a finite number above 0: every non-zero byte saturates, as at 256
    if (!(strength < 256.0f))
        strength = 256.0f;

    ost::timer total("shadow_artificial", true, static_cast<std::uint64_t>(area * 4));
    grey_image shade(width, height, false);
    total.lap("alloc", 0);

    // Rows are (width + extra) pixels of four bytes apart; a negative extra counts as 0.
    const filter_plane pixels{reinterpret_cast<unsigned char*>(view.pixels), width, height,
                              static_cast<std::ptrdiff_t>(width + std::max(view.extra, 0)) * 4};
    const filter_plane shade_plane = shade.writable_plane();
    const QRect area_rect = shade.rect();
    // The shade starts as a copy of the alpha channel, made band by band on worker threads.
    image_threaded_process(
        shade, area_rect,
        [&](grey_image&, QRect band) { shadow_copy_alpha(pixels, shade_plane, band.top(), band.bottom()); }, false);
    total.lap("copy alpha to create shadow image", lap_bytes(area * 4));

    // Every length is a fraction of the larger side. For example, 4000 x 3000 with shadow_blur
    // 0.01 gives r2 = 40.
    const int m = std::max(width, height);
    const int offset = length_of(m, mask_offset);
    const int r2 = length_of(m, shadow_blur);
    const int r3 = length_of(m, mask_blur);
    const int r5 = length_of(m, mask_row_blur);
    grey_image mask(width, height, false);
    const filter_plane mask_plane = mask.writable_plane();
    if (area > 0)
        shadow_copy_shifted(shade_plane, mask_plane, offset);
    total.lap("copy shifted mask", lap_bytes(area * 4));

    // The jobs catch into these and never throw out of the pool; each is rethrown here only after
    // both jobs have ended.
    std::exception_ptr mask_failure;
    std::exception_ptr shade_failure;
    // Mask chain: a row-only blur of r5, a threshold, then three full box blurs of r3. It touches
    // only mask, so it can run alongside the shade chain.
    pool.push([&](ost::thread&) {
        try {
            ost::timer sub("artificial shadow sub timer mask", true, static_cast<std::uint64_t>(area * 4));
            if (r5 > 0)
                blur_box_bpp1(mask, r5, true, false);
            sub.lap("blur mask rows only", lap_bytes(area * 2));
            if (area > 0)
                shadow_threshold(mask_plane);
            sub.lap("mask threshold", lap_bytes(area));
            if (r3 > 0)
                for (int i = 0; i < 3; ++i)
                    blur_box_bpp1(mask, r3, true, true);
            sub.lap("blur mask", lap_bytes(area * 12));
        } catch (...) {
            mask_failure = std::current_exception();
        }
    });
    // Shade chain: two box blurs of r2, the strength curve, then one more blur of r2, all on shade
    // alone.
    pool.push([&](ost::thread&) {
        try {
            ost::timer sub("artificial shadow sub timer shadow", true, static_cast<std::uint64_t>(area * 4));
            if (r2 > 0)
                for (int i = 0; i < 2; ++i)
                    blur_box_bpp1(shade, r2, true, true);
            sub.lap("blur shadow", lap_bytes(area * 8));
            image_threaded_process(
                shade, area_rect,
                [&](grey_image&, QRect band) { kernels.strength(shade_plane, strength, band.top(), band.bottom()); },
                false);
            sub.lap("shadow strength", lap_bytes(area));
            if (r2 > 0)
                blur_box_bpp1(shade, r2, true, true);
            sub.lap("blur shadow", lap_bytes(area * 4));
        } catch (...) {
            shade_failure = std::current_exception();
        }
    });
    // both jobs hold references into this frame: never leave before they end
    while (!pool.idle())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    total.lap("blur shadow and mask", 0);
    // The mask's exception is rethrown first, so when both jobs fail the shade's exception is
    // dropped.
    if (mask_failure)
        std::rethrow_exception(mask_failure);
    if (shade_failure)
        std::rethrow_exception(shade_failure);

    // Needs both chains finished: the blurred mask is subtracted from the blurred shade with
    // saturation at 0.
    image_threaded_process(
        shade, area_rect,
        [&](grey_image&, QRect band) { kernels.subtract(shade_plane, mask_plane, band.top(), band.bottom()); }, false);
    total.lap("combine shadow image with the mask", lap_bytes(area * 2));
    // Writes into the caller's pixels: colours are scaled by alpha and the shade is added to the
    // alpha.
    image_threaded_process(
        shade, area_rect,
        [&](grey_image&, QRect band) { kernels.apply(pixels, shade_plane, band.top(), band.bottom()); }, false);
    total.lap("apply shadow to image", lap_bytes(area * 4));
}

} // namespace

void shadow_artificial_sse2(image_access<pixel_argb> view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_row_blur)
{
    // The pool and kernel table are built on the first call and shared by every later call through
    // this entry.
    static thread_pool<void> pool(2);
    static const shadow_kernels kernels{shadow_strength_sse2, shadow_subtract_sse2, shadow_apply_sse2};
    shadow_body(pool, kernels, view, strength, shadow_blur, mask_blur, mask_offset, mask_row_blur);
}

void shadow_artificial_avx2(image_access<pixel_argb> view, float strength, float shadow_blur, float mask_blur,
                            float mask_offset, float mask_row_blur)
{
    static thread_pool<void> pool(2);
    static const shadow_kernels kernels{shadow_strength_avx2, shadow_subtract_avx2, shadow_apply_avx2};
    shadow_body(pool, kernels, view, strength, shadow_blur, mask_blur, mask_offset, mask_row_blur);
}

} // namespace ost
