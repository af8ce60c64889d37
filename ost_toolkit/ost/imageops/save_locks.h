#pragma once
// The locks (flock) that image_unified::save holds on a photo and on the
// files it makes beside it. A lock belongs to the open file description, and
// a forked child shares that until it execs or ends: so every descriptor a
// save locks is listed from before its lock until it is closed, and the child
// of any fork closes its copies at once (the save keeps its lock). The wait
// for a lock queues in the kernel, as a blocking flock does, and is cut at
// its deadline by a timer signal aimed at the waiting thread. Internal to the
// save.

// STL
#include <chrono>
#include <functional>

namespace ost
{
namespace save_locks
{
using wait_clock = std::chrono::steady_clock;

// A descriptor a save locks, listed while it is open; closing it lets go of
// its lock. A child forked meanwhile has its copy closed before fork returns.
class locked_descriptor
{
public:
    locked_descriptor() = default;
    // Takes fd (not locked yet) and lists it.
    explicit locked_descriptor(int fd) { reset(fd); }
    locked_descriptor(const locked_descriptor&) = delete;
    locked_descriptor& operator=(const locked_descriptor&) = delete;
    ~locked_descriptor() { reset(-1); }

    // Lets go of the lock, unlists and closes the descriptor held; then takes other.
    void reset(int other);
    int fd() const { return held; }

private:
    int held = -1;
    int slot = -1; // in the list, or -1 where the list was full
};

// Takes the exclusive lock on fd, waiting until deadline at most; 0 or the
// errno value (EWOULDBLOCK once the deadline has passed). waiting is called
// once, when the lock is found held and the wait starts. The waiters queue in
// the kernel; where no timer signal can be had, the wait polls instead.
int lock_until(int fd, wait_clock::time_point deadline, const std::function<void()>& waiting);

namespace detail
{
// The signal that ends a queued wait at its deadline, or 0 while none has been
// chosen (the first queued wait chooses one the program leaves at its default).
int deadline_signal();
}
}
}
