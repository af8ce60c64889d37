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

// The steps of a save in the order they happen: the wait for the photo's
// lock, its temporary, then those of an in-place rewrite; the two written
// steps come once per block written.
enum class rewrite_step
{
    lock_waited, // another holds the photo's lock and the save starts to wait (once)
    lock_taken, // the photo is locked, not yet checked to be what its name names (at each lock)
    temporary_made, // a hidden, empty temporary exists (in every save; again when its metadata fails)
    copy_made, // the hidden, empty copy exists
    copy_written,
    copy_owned, // owner, group and mode given
    copy_synced,
    copy_named, // the copy has its visible name
    folder_synced,
    photo_written,
    photo_synced,
    copy_removed
};

// Test seam: called after each step of a save; an empty
// function removes it. Set it before the save starts, on the saving thread.
void set_rewrite_step_hook(std::function<void(rewrite_step)> hook);

// Test seam: how long a save waits in all for its photo's lock (120000 ms
// unless set); gives the former bound.
int set_lock_wait_limit(int milliseconds);
}
}
