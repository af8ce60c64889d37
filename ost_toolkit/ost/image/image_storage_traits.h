#pragma once

// Local
#include "ost/image/image_orientation_kernels.h"
#include "ost/image/image_plane.h"

// Qt
#include <QRect>

// STL
#include <functional>

namespace ost
{
template <class Impl>
class image_unified;

// What image_unified<Impl> needs to know of a pixel storage. Every storage
// header specialises it before image_unified<Impl> is used:
//
//   using pixel_type = ...;                          // the colour type of drawing calls
//   static int width(const Impl&);
//   static int height(const Impl&);
//   static int bytes_per_pixel(const Impl&);
//   static image_plane plane(const Impl&);           // for reading; never copies or detaches
//   static image_plane writable_plane(Impl&);        // once, on the calling thread, before bands write in place
//   static Impl create(int width, int height, bool fill);   // fill: the storage's fill value
//   static Impl create_of_size(int width, int height);      // result images of scaling (sizes already >= 1)
//   static bool has_pixels(const Impl&);
//   // correct_orientation:
//   static void check_orientation(const Impl&);      // throws ost::exception to refuse before any band runs
//   static std::function<void(image_unified<Impl>&, QRect)>
//       orientation_kernel(int code, image_unified<Impl>& source, image_unified<Impl>& destination);
//   static void finish_orientation(Impl& destination, const Impl& source);  // after the bands, before the take-over
//
// plane_storage_traits below supplies the last two for storages whose pixels
// are 1, 3 or 4 bytes in rows of a plane.
template <class Impl>
struct image_storage_traits;

template <class Impl>
struct plane_storage_traits
{
    // Codes 2 to 4: the runner passes the source and the kernel writes the
    // captured destination; codes 5 to 8: the runner passes the destination.
    // Both planes are taken here, on the calling thread.
    static std::function<void(image_unified<Impl>&, QRect)> orientation_kernel(int code, image_unified<Impl>& source,
                                                                               image_unified<Impl>& destination)
    {
        using traits = image_storage_traits<Impl>;
        const orientation_kernels::band_function kernel =
            orientation_kernels::select(traits::bytes_per_pixel(source), code);
        const image_plane from = traits::plane(source);
        const image_plane to = traits::writable_plane(destination);
        return [kernel, from, to](image_unified<Impl>&, QRect band) {
            if (kernel)
                kernel(from, to, band);
        };
    }
    static void finish_orientation(Impl&, const Impl&) {}
};
}
