#pragma once

// Local
#include "ost/core/array.h"
#include "ost/core/exception.h"
#include "ost/exiftool/exif_tag_map.h"
#include "ost/image/image_crossbreed.h"
#include "ost/image/image_plane.h"
#include "ost/image/image_simple.h"
#include "ost/image/image_storage_traits.h"
#include "ost/core/image_threaded_process.h"
#include "ost/image/pixel.h"

// Qt
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// STL
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace ost
{
// The toolkit's image: a pixel storage (first, so the object can be handed to
// code that expects the storage; a crossbreed image is a QImage), the file's
// metadata and three file-kind flags. Instantiated over image_simple<1>,
// image_simple<3>, image_simple<4>, image_crossbreed (here) and image_freeimage
// (the FreeImage half of the image model, which specialises
// image_storage_traits for it).
//
// Operations of the later halves of the image model are declared here and
// defined by the library that owns them: define the member generically in
// your own source (or header) and explicitly instantiate it for the storages
// it serves, e.g.
//   template<class Impl> void image_unified<Impl>::gamma(float g) { ... }
//   template void image_unified<image_crossbreed>::gamma(float);
// Calling a member whose library is not linked fails at link time.
//
// An image is used by one thread at a time; only band kernels share it.
template <class Impl>
class image_unified : public Impl
{
public:
    using storage_type = Impl;
    using traits = image_storage_traits<Impl>;
    using pixel_type = typename traits::pixel_type;
    using simple_1 = image_unified<image_simple<1, unsigned char>>;

    exif_tag_map exif_tags;
    bool is_jpeg = false;
    bool is_tiff = false;
    bool is_raw = false;

    image_unified() = default;

    // width x height pixels, empty metadata, flags false. With fill the pixels
    // start at the storage's fill value (0 for one and three bytes,
    // 0xff000000 for four), otherwise they are unset. A simple storage throws
    // std::bad_alloc when its block cannot be allocated; a crossbreed gives the
    // out-of-memory report and stays null.
    image_unified(int width, int height, bool fill) : Impl(traits::create(width, height, fill)) {}

    // Takes a storage over, with empty metadata and flags false.
    explicit image_unified(Impl storage) : Impl(std::move(storage)) {}

    // Copies are deep: pixels, metadata and flags.
    image_unified(const image_unified&) = default;
    image_unified(image_unified&&) = default;
    image_unified& operator=(const image_unified& other)
    {
        if (this != &other) {
            Impl pixels(static_cast<const Impl&>(other));
            exif_tag_map tags = other.exif_tags;
            static_cast<Impl&>(*this) = std::move(pixels);
            exif_tags = std::move(tags);
            is_jpeg = other.is_jpeg;
            is_tiff = other.is_tiff;
            is_raw = other.is_raw;
        }
        return *this;
    }
    image_unified& operator=(image_unified&&) = default;
    ~image_unified() = default;

    // Assignment from a storage (a crossbreed also takes a QImage this way);
    // metadata and flags stay.
    using Impl::operator=;

    void swap(image_unified& other) noexcept
    {
        Impl::swap(other);
        exif_tags.swap(other.exif_tags);
        std::swap(is_jpeg, other.is_jpeg);
        std::swap(is_tiff, other.is_tiff);
        std::swap(is_raw, other.is_raw);
    }

    int bytes_per_pixel() const { return traits::bytes_per_pixel(*this); }
    QSize size() const { return QSize(traits::width(*this), traits::height(*this)); }
    // Inclusive corners (0, 0) and (width - 1, height - 1): the band rectangle.
    QRect rect() const { return QRect(QPoint(0, 0), size()); }

    // The pixel memory for kernels. plane() never copies; writable_plane()
    // makes the pixels this image's own first (a crossbreed that shares its
    // pixels with another QImage detaches once, here), so call it on the
    // calling thread before any band writes in place.
    image_plane plane() const { return traits::plane(*this); }
    image_plane writable_plane() { return traits::writable_plane(*this); }

    // Turns the image upright: codes 2 to 8 mirror, rotate or transpose it
    // (see orientation_code() for the code of an ExifTool orientation text);
    // any other code changes nothing. Metadata and flags stay. When the
    // destination cannot be allocated the image is left unchanged (a simple
    // storage throws std::bad_alloc, a crossbreed gives the out-of-memory
    // report). Refuses with ost::exception, before any band runs, a storage
    // its kernels cannot handle (a crossbreed whose depth is not 32).
    void correct_orientation(int code);

    // ---- Defined by the libraries of the later halves of the image model ----
    bool load(const QString& path, bool without_metadata, bool apply_orientation);
    bool load_png_from_memory(const ost::array<char>& data);
    ost::array<char> encode_png() const;
    bool save(const QString& file, const QString& format, int quality, int mode, bool copy_exif, bool reset_orientation,
              bool no_metadata) const;

    void gamma(float g);
    void adjust_black_white(float percent);
    void pack(const simple_1& red, const simple_1& green);
    void unpack_rg(simple_1& red, simple_1& green) const;

    // Sets every pixel to colour, in row bands. The FreeImage and crossbreed
    // storages must hold 32-bit pixels: other layouts throw ost::exception
    // before anything is written.
    void fill(pixel_type colour);
    // A copy whose pixel (x, y) is this image's (x + dx, y - dy) where that lies
    // inside it, colour elsewhere: a positive dx moves the content left, a
    // positive dy down. (0, 0) gives a full copy with metadata, any other
    // offset a new image without metadata. Layouts as for fill.
    image_unified translated(int dx, int dy, pixel_type colour) const;
    image_unified scaled_bilinear(int width, int height) const;
    image_unified scaled_fast(int width, int height) const;
    image_unified scaled_and_translated_fast(int ox, int oy, int width, int height, float scale, bool centre) const;
    image_unified rotated(float angle, bool bilinear) const;

    void box_blur(int radius, bool rows, bool columns);
    void blur_transparent_adjacent(int radius);
    void shrink_from_transparent(int radius);
    void shadow_artificial(float strength, float shadow_blur, float mask_blur, float mask_offset, float mask_row_blur);
    void blur(int radius);

    int fill_polygon(const std::vector<QPoint>& points, const pixel_type& colour);
    int fill_polygon(const std::vector<QPoint>& points, const pixel_type& colour, bool alpha_only);
    void draw_line(int x0, int y0, int x1, int y1, const pixel_type& colour);
    void draw_line(int x0, int y0, int x1, int y1, const pixel_type& colour, float width, float softness, int joint_x,
                   int joint_y, float joint_width, float joint_softness);
    void draw_polyline(const std::vector<QPoint>& points, const pixel_type& colour, float width, float softness,
                       bool closed);
};

template <class Impl>
void swap(image_unified<Impl>& a, image_unified<Impl>& b) noexcept
{
    a.swap(b);
}

template <class Impl>
void image_unified<Impl>::correct_orientation(int code)
{
    if (code < 2 || code > 8)
        return;
    const int width = traits::width(*this);
    const int height = traits::height(*this);
    const bool has_area = width > 0 && height > 0;
    if (has_area)
        traits::check_orientation(*this);
    const bool transposed = code >= 5;
    image_unified destination(transposed ? height : width, transposed ? width : height, false);
    if (has_area) {
        // A destination that could not be allocated has been reported already.
        if (!traits::has_pixels(destination))
            return;
        const auto kernel = traits::orientation_kernel(code, *this, destination);
        if (transposed)
            image_threaded_process(destination, destination.rect(), kernel, false);
        else
            image_threaded_process(*this, rect(), kernel, false);
        traits::finish_orientation(destination, *this);
    }
    // The destination is this call's own: take its pixels without a copy.
    static_cast<Impl&>(*this) = std::move(static_cast<Impl&>(destination));
}

// Result images of scaling: a width or height of 0 or less becomes 10; the
// pixels are unset (a crossbreed starts opaque white). Empty metadata, flags false.
template <class Impl>
image_unified<Impl> make_image_of_size(int width, int height)
{
    return image_unified<Impl>(
        image_storage_traits<Impl>::create_of_size(width > 0 ? width : 10, height > 0 ? height : 10));
}

// A crossbreed image with the storage's pixels (an ARGB32 copy of a QImage, in
// any source format); empty metadata, flags false.
image_unified<image_crossbreed> to_crossbreed(const image_simple<4, unsigned char>& storage);
image_unified<image_crossbreed> to_crossbreed(const QImage& image);

// The pixel memory the band runner's pixel-range form walks, for every
// storage with image_storage_traits. first_pixel makes the pixels the image's
// own first (see writable_plane).
template <class Impl>
struct unified_pixel_layout
{
    static unsigned char* first_pixel(image_unified<Impl>& img) { return img.writable_plane().data; }
    static std::ptrdiff_t row_pitch(const image_unified<Impl>& img) { return img.plane().stride; }
};

template <int N>
struct image_storage_traits<image_simple<N, unsigned char>> : plane_storage_traits<image_simple<N, unsigned char>>
{
    using storage = image_simple<N, unsigned char>;
    using pixel_type = pixel<N, unsigned char>;

    static int width(const storage& s) { return s.width; }
    static int height(const storage& s) { return s.height; }
    static int bytes_per_pixel(const storage&) { return N; }
    static image_plane plane(const storage& s)
    {
        return image_plane{reinterpret_cast<unsigned char*>(s.data), s.count ? s.width : 0, s.count ? s.height : 0,
                           std::ptrdiff_t(s.width) * N};
    }
    static image_plane writable_plane(storage& s) { return plane(s); }
    static storage create(int w, int h, bool fill)
    {
        storage s(w, h);
        if (fill && s.count) {
            if constexpr (N == 4) {
                for (std::size_t i = 0; i < s.count; ++i)
                    store_u32(s.data + 4 * i, 0xff000000u);
            } else {
                std::memset(s.data, 0, s.count * N);
            }
        }
        return s;
    }
    static storage create_of_size(int w, int h) { return storage(w, h); }
    static bool has_pixels(const storage& s) { return s.count != 0; }
    static void check_orientation(const storage&) {}
};

template <>
struct image_storage_traits<image_crossbreed> : plane_storage_traits<image_crossbreed>
{
    using pixel_type = pixel_argb;

    static int width(const image_crossbreed& s) { return s.width(); }
    static int height(const image_crossbreed& s) { return s.height(); }
    static int bytes_per_pixel(const image_crossbreed& s) { return s.depth() / 8; }
    static image_plane plane(const image_crossbreed& s)
    {
        if (s.isNull())
            return image_plane{};
        return image_plane{const_cast<unsigned char*>(s.constBits()), s.width(), s.height(),
                           std::ptrdiff_t(s.bytesPerLine())};
    }
    static image_plane writable_plane(image_crossbreed& s)
    {
        if (!s.isNull())
            s.bits(); // detaches once when the pixels are shared
        return plane(s);
    }
    static image_crossbreed create(int w, int h, bool fill)
    {
        image_crossbreed s(w, h);
        if (fill && !s.isNull())
            s.fill(0xff000000u);
        return s;
    }
    static image_crossbreed create_of_size(int w, int h)
    {
        image_crossbreed s(w, h);
        if (!s.isNull())
            s.fill(0xffffffffu);
        return s;
    }
    static bool has_pixels(const image_crossbreed& s) { return !s.isNull(); }
    static void check_orientation(const image_crossbreed& s)
    {
        if (s.depth() != 32)
            throw ost::exception("ERROR: correct_orientation needs an image of 32 bits per pixel.");
    }
};

}
