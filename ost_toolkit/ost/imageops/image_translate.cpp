// fill and translated of image_unified: whole-image fills and shifts, run in row bands.

// Local
#include "ost/imageops/image_translate.h"

// SIMD
#include <emmintrin.h>

// STL
#include <algorithm>
#include <cstdint>

namespace ost
{
namespace
{
// One row of `count` pixels of `n` bytes set to `colour`: single pixels up to
// the first 16-byte boundary, streaming 16-byte blocks, single pixels to the end.
void fill_row(unsigned char* row, int count, int n, const unsigned char* colour)
{
    // Only 1- and 4-byte pixels take the 16-byte path, since 16 is a multiple of both. Any other
    // size, 3 for example, is written one pixel at a time by the final loop.
    int x = 0;
    if (n == 1 || n == 4) {
        while (x < count && (reinterpret_cast<std::uintptr_t>(row + std::ptrdiff_t(x) * n) & 15) != 0) {
            std::memcpy(row + std::ptrdiff_t(x) * n, colour, n);
            ++x;
        }
        // A row whose pixels are not aligned to their size never reaches a boundary.
        if ((reinterpret_cast<std::uintptr_t>(row + std::ptrdiff_t(x) * n) & 15) == 0) {
            // The block holds 16 / n copies of the colour: sixteen grey bytes, or four 4-byte
            // pixels.
            alignas(16) unsigned char block[16];
            for (int i = 0; i < 16; i += n)
                std::memcpy(block + i, colour, n);
            const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
            const int per_block = 16 / n;
            // Stores only whole blocks that fit. For 10 four-byte pixels starting on a boundary,
            // two blocks cover 8 pixels and the final loop writes the last 2.
            for (; x + per_block <= count; x += per_block)
                _mm_stream_si128(reinterpret_cast<__m128i*>(row + std::ptrdiff_t(x) * n), pattern);
        }
    }
    // Finishes the tail, and for other pixel sizes the whole row.
    for (; x < count; ++x)
        std::memcpy(row + std::ptrdiff_t(x) * n, colour, n);
}
}

template <class Impl>
void image_unified<Impl>::fill(pixel_type colour)
{
    // The layout is checked here, on the calling thread, before any band starts.
    detail::require_plain_layout(*this, "fill");
    const image_plane target = writable_plane();
    if (target.empty())
        return;
    const int n = traits::bytes_per_pixel(*this);
    // Takes at most the first 4 bytes of the colour. When pixel_type is smaller, the remaining
    // bytes stay zero, and fill_row reads only the first n.
    unsigned char bytes[4] = {};
    std::memcpy(bytes, &colour, std::min<std::size_t>(sizeof(colour), 4));
    image_threaded_process(
        *this, rect(),
        [target, n, bytes](image_unified<Impl>&, QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y)
                fill_row(target.row(y), target.width, n, bytes);
            // The streaming stores are visible before the band reports done.
            _mm_sfence();
        },
        false);
}

template <class Impl>
image_unified<Impl> image_unified<Impl>::translated(int dx, int dy, pixel_type colour) const
{
    // A zero shift returns a copy without checking the layout.
    if (dx == 0 && dy == 0)
        return *this;
    detail::require_plain_layout(*this, "translated");
    const image_plane source = plane();
    // The result is the same size as the source, is filled with the colour, and then receives the
    // rows that stay inside after the shift.
    image_unified result(traits::width(*this), traits::height(*this), false);
    if (source.empty() || !traits::has_pixels(result))
        return result;
    result.fill(colour);
    const image_plane target = result.writable_plane();
    const int n = traits::bytes_per_pixel(*this);
    // Each surviving row keeps width − |dx| pixels. For width 10 and dx = -3, run is 7, from_x is
    // 0 and to_x is 3. For dx = 3, run is 7, from_x is 3 and to_x is 0. A shift of the full width
    // or more leaves only the fill.
    const long long run = (long long)source.width - (dx < 0 ? -(long long)dx : (long long)dx);
    if (run <= 0)
        return result;
    const int from_x = dx > 0 ? dx : 0;
    const int to_x = dx < 0 ? -dx : 0;
    image_threaded_process(
        result, result.rect(),
        [source, target, n, run, from_x, to_x, dy](image_unified<Impl>&, QRect band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                // Destination row y reads source row y − dy. With dy = 2, rows 0 and 1 have no
                // source and keep the fill colour.
                const long long ys = (long long)y - dy;
                if (ys < 0 || ys >= source.height)
                    continue;
                std::memcpy(target.row(y) + std::ptrdiff_t(to_x) * n, source.row(int(ys)) + std::ptrdiff_t(from_x) * n,
                            std::size_t(run) * n);
            }
        },
        false);
    return result;
}

#define OST_INSTANTIATE_TRANSLATE(Impl)                                                                                \
    template void image_unified<Impl>::fill(image_unified<Impl>::pixel_type);                                          \
    template image_unified<Impl> image_unified<Impl>::translated(int, int, image_unified<Impl>::pixel_type) const;

using simple_grey = image_simple<1, unsigned char>;
using simple_rgb = image_simple<3, unsigned char>;
using simple_bgra = image_simple<4, unsigned char>;
OST_INSTANTIATE_TRANSLATE(simple_grey)
OST_INSTANTIATE_TRANSLATE(simple_rgb)
OST_INSTANTIATE_TRANSLATE(simple_bgra)
OST_INSTANTIATE_TRANSLATE(image_freeimage)
OST_INSTANTIATE_TRANSLATE(image_crossbreed)
}
