/*
 * Computes the box blur, the blur of transparent neighbours, the erosion and the drop shadow pixel
 * by pixel. A picture holds interleaved channel bytes. cut splits a row or column range into
 * worker bands, line_window sums a clamped window along one line, and box_value turns that sum
 * into a byte along one of three arithmetic paths. Which path a row or column takes depends on the
 * instruction set, its band and whether it lies inside a full vector group, so the worker count
 * changes bytes near band ends. shadow chains these pieces, calling box_blur several times on
 * one-byte alpha copies.
 */
#pragma once

// Exact scalar reference of the image filters: single precision, rounding
// with nearbyintf where the vector code rounds (default mode: ties to even),
// truncation where the scalar code truncates, bands cut as the band runner
// cuts them, and the vector/scalar split of each body.

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace reference
{

// Chooses which grouping is modelled: sse2 gives 16-column groups, avx2 gives 32-column groups and
// also the 8-row groups of the row passes.
enum class isa
{
    sse2,
    avx2
};

// Row-major pixels with bpp interleaved channel bytes each; x, y and c must be in range, as at()
// indexes the vector unchecked.
struct picture
{
    int width = 0;
    int height = 0;
    int bpp = 1;
    std::vector<std::uint8_t> bytes;

    picture() = default;
    // Every byte starts at zero; the size is computed in size_t so the product does not overflow
    // int first.
    picture(int w, int h, int b) : width(w), height(h), bpp(b), bytes(std::size_t(w) * h * b, 0) {}
    // The offset is widened to size_t before the multiply by width, so large pictures index
    // correctly.
    std::uint8_t& at(int x, int y, int c = 0) { return bytes[(std::size_t(y) * width + x) * bpp + c]; }
    std::uint8_t at(int x, int y, int c = 0) const { return bytes[(std::size_t(y) * width + x) * bpp + c]; }
    bool operator==(const picture& o) const
    {
        return width == o.width && height == o.height && bpp == o.bpp && bytes == o.bytes;
    }
};

// Deterministic for a seed, but a second draw per byte happens only when zero_percent is positive,
// so the same seed gives different non-zero bytes for different zero_percent values; 100 makes
// every byte zero.
inline picture random_picture(int w, int h, int bpp, unsigned seed, int zero_percent = 0)
{
    picture p(w, h, bpp);
    std::mt19937 gen(seed);
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        int v = int(gen() % 256);
        if (zero_percent > 0 && int(gen() % 100) < zero_percent)
            v = 0;
        p.bytes[i] = std::uint8_t(v);
    }
    return p;
}

// An inclusive range: a band {3, 5} covers 3, 4 and 5.
struct band
{
    int first;
    int last;
};

// first n-1 bands floor(len/n) long, the last takes the rest; empty ones dropped
inline std::vector<band> cut(int first, int last, int n)
{
    std::vector<band> bands;
    const int length = last - first + 1;
    // An empty or reversed range yields no bands.
    if (length <= 0)
        return bands;
    // Example: cut(0, 9, 3) has step 3 and gives {0,2}, {3,5}, {6,9}; cut(0, 1, 4) has step 0, so
    // the first three ends fall before their starts and only {0,1} is kept. n must be at least 1.
    const int step = length / n;
    int start = first;
    for (int i = 0; i < n; ++i) {
        const int end = i == n - 1 ? last : start + step - 1;
        if (end >= start)
            bands.push_back({start, end});
        start = end + 1;
    }
    return bands;
}

// Rounds toward minus infinity, unlike int division: floor_div(-3, 8) is -1 where -3 / 8 is 0; the
// AVX2 row grouping depends on this for bands shorter than 8.
inline int floor_div(int a, int b)
{
    return int(std::floor(double(a) / double(b)));
}

inline int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Conversion toward zero: 2.9 gives 2, -2.9 gives -2.
inline int trunc_to_int(float v)
{
    return int(v);
}
// Uses the current rounding mode, so callers must keep the default one: 2.5 gives 2, 3.5 gives 4.
inline int round_to_int(float v)
{
    return int(std::nearbyintf(v));
}

// window sum of the 2r+1 clamped positions around `at` in a line of n values,
// counted in 64 bits: the edge values times how often the window passes them
template <class Value>
long long line_window(Value value, int n, int at, int r)
{
    // The ends are widened to 64 bits so at plus or minus a large r cannot overflow.
    const long long first = static_cast<long long>(at) - r;
    const long long last = static_cast<long long>(at) + r;
    long long s = 0;
    // Positions left of 0 all read value(0). Example: n = 3, at = 0, r = 5 spans -5..5, so
    // value(0) is counted 5 times here, value(2) 3 times below and 0..2 once each, 11 values in
    // all.
    if (first < 0)
        s += (std::min(last, -1LL) - first + 1) * value(0);
    // The max with n keeps the count right when the window starts past the end as well.
    if (last > n - 1)
        s += (last - std::max<long long>(first, n) + 1) * value(n - 1);
    for (long long i = std::max(first, 0LL); i <= std::min<long long>(last, n - 1); ++i)
        s += value(int(i));
    return s;
}
// Sums along row y with x as the window centre; column_window below does the same down column x.
inline long long row_window(const picture& p, int x, int y, int c, int r)
{
    return line_window([&](int i) { return p.at(i, y, c); }, p.width, x, r);
}
inline long long column_window(const picture& p, int x, int y, int c, int r)
{
    return line_window([&](int i) { return p.at(x, i, c); }, p.height, y, r);
}

// How a window sum becomes a byte: round_float and trunc_float multiply by a float reciprocal,
// integer divides exactly.
enum class path
{
    round_float,
    trunc_float,
    integer
};

inline std::uint8_t box_value(long long sum, int r, path how)
{
    const long long window = 2LL * r + 1;
    // The reciprocal is a float, so the product can differ from exact division. Example r = 1, sum
    // 5: 5 times 0.33333334 is 1.6666667, giving 2 when rounded but 1 when truncated or divided.
    const float f = 1.0f / float(window);
    switch (how) {
    case path::round_float:
        // Only the rounding path clamps to 0..255.
        return std::uint8_t(clampi(round_to_int(float(sum) * f), 0, 255));
    case path::trunc_float:
        return std::uint8_t(trunc_to_int(float(sum) * f));
    case path::integer:
        break;
    }
    // Exact truncating division, reached only by path::integer.
    return std::uint8_t(sum / window);
}

// rows of the band that the 8-row groups of the one-byte AVX2 rows pass cover
inline std::vector<bool> box_avx2_row_groups(band b, int height)
{
    std::vector<bool> grouped(std::size_t(height), false);
    // last_start is the greatest multiple of 8 not above b.last - 7, so a group never passes the
    // band's end. Example: band {0,19} gives 8, so rows 0..15 are grouped and 16..19 are not; band
    // {10,19} also gives 8, so no group starts; band {0,5} gives -8.
    const int last_start = 8 * floor_div(b.last - 7, 8);
    for (int g = b.first; g <= last_start; g += 8)
        for (int y = g; y < g + 8; ++y)
            grouped[std::size_t(y)] = true;
    return grouped;
}

inline void box_rows(const picture& src, picture& dst, int r, isa set, int workers)
{
    // Four-byte pictures are cut into one band whatever the worker count.
    const std::vector<band> bands = src.bpp == 4 ? cut(0, src.height - 1, 1) : cut(0, src.height - 1, workers);
    for (band b : bands) {
        std::vector<bool> grouped(std::size_t(src.height), false);
        if (src.bpp == 1 && set == isa::avx2)
            grouped = box_avx2_row_groups(b, src.height);
        for (int y = b.first; y <= b.last; ++y) {
            // Four-byte rows always round; one-byte rows round only inside an AVX2 8-row group and
            // otherwise truncate, so with sse2 every one-byte row truncates.
            const path how = src.bpp == 4 || grouped[std::size_t(y)] ? path::round_float : path::trunc_float;
            for (int x = 0; x < src.width; ++x)
                for (int c = 0; c < src.bpp; ++c)
                    dst.at(x, y, c) = box_value(row_window(src, x, y, c, r), r, how);
        }
    }
}

inline void box_columns(const picture& src, picture& dst, int r, isa set, int workers)
{
    // Columns form vector groups of 16 or 32, counted from each band's first column.
    const int group = set == isa::sse2 ? 16 : 32;
    for (band b : cut(0, src.width - 1, workers)) {
        const int n = b.last - b.first + 1;
        // Example: a 40-column band gives vector_end = first + 32 for either set; a 20-column AVX2
        // band gives vector_end = first, so all its columns take the tail path.
        const int vector_end = b.first + group * (n / group);
        for (int x = b.first; x <= b.last; ++x) {
            // Tail columns divide exactly for four-byte pictures and truncate the float product
            // for one-byte ones.
            const path how = x < vector_end ? path::round_float : (src.bpp == 4 ? path::integer : path::trunc_float);
            for (int y = 0; y < src.height; ++y)
                for (int c = 0; c < src.bpp; ++c)
                    dst.at(x, y, c) = box_value(column_window(src, x, y, c, r), r, how);
        }
    }
}

inline picture box_blur(const picture& image, int r, bool rows, bool columns, isa set, int workers)
{
    // A radius of zero or less, or no pass requested, returns an unchanged copy.
    if (r <= 0 || (!rows && !columns))
        return image;
    // Both copies start as the image so their sizes match; each pass then overwrites every byte it
    // covers.
    picture temporary = image;
    picture result = image;
    if (rows)
        box_rows(image, temporary, r, set, workers);
    // When rows are skipped, temporary is still the image, so the column pass then blurs the
    // original.
    if (!columns)
        return temporary;
    box_columns(temporary, result, r, set, workers);
    return result;
}

// blur of transparent neighbours
struct transparent_constants
{
    // total is 255 * (2r + 1), the largest window sum; for r = 1 it is 765, k1 = 1/3, half =
    // 382.5, middle = 382 and l = 255/383.
    long long total;
    float k1, half, k2;
    long long middle;
    float l;
    explicit transparent_constants(int r)
    {
        total = 510LL * r + 255;
        k1 = 255.0f / float(total);
        half = 0.5f * float(total);
        // k2 maps column sums from half up to total onto 0..255; sums below half clamp to 0.
        k2 = 255.0f / (float(total) - half);
        // The four-byte path uses this truncated integer middle where the one-byte path uses the
        // float half.
        middle = static_cast<long long>(0.5f * float(total));
        l = 255.0f / float(total - middle);
    }
};

inline picture blur_transparent(const picture& image, int r, isa set, int workers)
{
    if (r <= 0)
        return image;
    const transparent_constants k(r);
    picture temporary = image;
    picture result = image;
    // The one-byte path runs over the whole picture without bands and truncates every value.
    if (image.bpp == 1) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                temporary.at(x, y) = image.at(x, y) == 0
                    ? 0
                    : std::uint8_t(clampi(trunc_to_int(float(row_window(image, x, y, 0, r)) * k.k1), 0, 255));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (temporary.at(x, y) != 0)
                    result.at(x, y) = std::uint8_t(
                        clampi(trunc_to_int((float(column_window(temporary, x, y, 0, r)) - k.half) * k.k2), 0, 255));
        return result;
    }
    // vector chooses rounding over truncation; both clamp to 0..255.
    auto alpha = [&](long long sum, bool vector) {
        const float v = float(sum - k.middle) * k.l;
        return std::uint8_t(clampi(vector ? round_to_int(v) : trunc_to_int(v), 0, 255));
    };
    for (band b : cut(0, image.height - 1, workers)) {
        std::vector<bool> grouped(std::size_t(image.height), false);
        if (set == isa::avx2) {
            // A different bound from box_avx2_row_groups: band {0,15} gives 0 here, so only rows
            // 0..7 are grouped, while the box version groups 0..15. Band {0,19} gives 8 and groups
            // rows 0..15.
            const int last_start = 8 * floor_div(b.last, 8) - 8;
            for (int g = b.first; g <= last_start; g += 8)
                for (int y = g; y < g + 8; ++y)
                    grouped[std::size_t(y)] = true;
        }
        for (int y = b.first; y <= b.last; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.at(x, y, 3) != 0)
                    temporary.at(x, y, 3) = alpha(row_window(image, x, y, 3, r), grouped[std::size_t(y)]);
    }
    const int group = set == isa::sse2 ? 16 : 32;
    for (band b : cut(0, image.width - 1, workers)) {
        const int n = b.last - b.first + 1;
        const int vector_end = b.first + group * (n / group);
        for (int x = b.first; x <= b.last; ++x)
            for (int y = 0; y < image.height; ++y)
                if (temporary.at(x, y, 3) != 0) {
                    for (int c = 0; c < 3; ++c)
                        result.at(x, y, c) = temporary.at(x, y, c);
                    result.at(x, y, 3) = alpha(column_window(temporary, x, y, 3, r), x < vector_end);
                }
    }
    return result;
}

// erosion: zero where the clamped square holds a zero
inline picture shrink(const picture& image, int r)
{
    // A radius of zero or less returns an unchanged copy.
    if (r <= 0)
        return image;
    picture result = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            bool zero = false;
            // The clamped square is the intersection with the picture, computed in 64 bits so y
            // plus or minus r cannot overflow; the scan stops at the first zero. Only channel 0 is
            // read and written.
            for (long long j = std::max(0LL, 0LL + y - r); j <= std::min(image.height - 1LL, 0LL + y + r) && !zero; ++j)
                for (long long i = std::max(0LL, 0LL + x - r); i <= std::min(image.width - 1LL, 0LL + x + r) && !zero;
                     ++i)
                    zero = image.at(int(i), int(j)) == 0;
            if (zero)
                result.at(x, y) = 0;
        }
    return result;
}

// the drop shadow with the SSE2 steps; `set` chooses the box blur's bodies
inline picture shadow(const picture& view, float strength, float shadow_blur, float mask_blur, float mask_offset,
                      float mask_row_blur, isa set, int workers)
{
    const int w = view.width, h = view.height;
    // Every length is a fraction of the longer side.
    const int m = std::max(w, h);
    // lengths beyond int saturate
    auto length = [m](float fraction) {
        const double value = std::trunc(double(float(m) * fraction));
        return int(std::max(std::min(value, 2147483647.0), -2147483648.0));
    };
    const int d = length(mask_offset);
    const int r2 = length(shadow_blur);
    const int r3 = length(mask_blur);
    const int r5 = length(mask_row_blur);
    picture shade(w, h, 1), mask(w, h, 1);
    // shade is the view's alpha byte, so view must have at least four bytes per pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            shade.at(x, y) = view.at(x, y, 3);
    // Mask row y copies shade row y + d, and rows whose source falls outside are zero: with d = 3
    // and h = 10, rows 7..9 are zero. The sums are widened so y + d cannot overflow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.at(x, y) = (0LL + y + d >= 0 && 0LL + y + d <= h - 1) ? shade.at(x, y + d) : 0;
    if (r5 > 0)
        mask = box_blur(mask, r5, true, false, set, workers);
    // Any non-zero mask byte becomes 255, so the later blurs start from a two-level mask.
    for (auto& v : mask.bytes)
        v = v ? 255 : 0;
    if (r3 > 0)
        for (int i = 0; i < 3; ++i)
            mask = box_blur(mask, r3, true, true, set, workers);
    if (r2 > 0)
        for (int i = 0; i < 2; ++i)
            shade = box_blur(shade, r2, true, true, set, workers);
    // Scaling by strength truncates and saturates: a byte of 200 with strength 1.5 gives 255.
    for (auto& v : shade.bytes) {
        const float value = float(v) * strength;
        v = value >= 255.0f ? 255 : std::uint8_t(int(value));
    }
    if (r2 > 0)
        shade = box_blur(shade, r2, true, true, set, workers);
    // The mask is subtracted with a floor of 0.
    for (std::size_t i = 0; i < shade.bytes.size(); ++i)
        shade.bytes[i] = std::uint8_t(std::max(int(shade.bytes[i]) - int(mask.bytes[i]), 0));
    picture result = view;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = view.at(x, y, 3);
            for (int c = 0; c < 3; ++c)
                result.at(x, y, c) = std::uint8_t(view.at(x, y, c) * a / 255);
            // Alpha grows by the shadow, saturating at 255.
            result.at(x, y, 3) = std::uint8_t(std::min(a + shade.at(x, y), 255));
        }
    return result;
}

} // namespace reference
