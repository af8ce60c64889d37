#pragma once
// Test seams of image_unified::save (declared in ost/image/image_unified.h,
// defined in image_save.cpp).

// STL
#include <functional>

namespace ost
{
namespace detail
{
// Test seam: called once an in-place rewrite has written its first block of
// new bytes into the photo (a kill there leaves it half written); an empty
// function removes it. Set it before the save starts, on the saving thread.
void set_rewrite_hook(std::function<void()> hook);
}
}
