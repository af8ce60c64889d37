// The locks a save holds, kept from forked children, and the bounded wait for
// one (see save_locks.h).

// Local
#include "ost/imageops/save_locks.h"

// STL
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

// POSIX
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace ost
{
namespace save_locks
{
namespace
{
// The descriptors running saves lock: 0 is a free slot, fd + 1 a listed
// descriptor, -1 one that a fork's child has closed (in that child only).
// Lock-free, so that the fork handler waits for nothing: 1,024 slots hold the
// three or four locks of a few hundred saves at once; where all are taken, a
// save locks unlisted, as it did before there was a list.
constexpr int slot_count = 1024;
std::atomic<int> listed[slot_count];
constexpr int closed_at_fork = -1;

// In the child of any fork, before fork returns there: the child shares each
// listed open file description, and with it the save's lock, for as long as
// it lives unless it closes its copy. Closing leaves the lock with the save;
// unlocking would take it from the save too.
void close_listed_in_child()
{
    for (std::atomic<int>& slot : listed) {
        const int value = slot.load(std::memory_order_relaxed);
        if (value > 0) {
            ::close(value - 1);
            slot.store(closed_at_fork, std::memory_order_relaxed);
        }
    }
}

// The slot fd now has, or -1 where the list is full (or the handler could not
// be installed: then a listed descriptor would be no safer than an unlisted one).
int list(int fd)
{
    static const bool handler_installed = ::pthread_atfork(nullptr, nullptr, close_listed_in_child) == 0;
    if (!handler_installed)
        return -1;
    for (int slot = 0; slot < slot_count; ++slot) {
        int expected = 0;
        if (listed[slot].compare_exchange_strong(expected, fd + 1, std::memory_order_acq_rel))
            return slot;
    }
    return -1;
}

// The deadline signal's handler: it only has the blocking flock return EINTR
// (installed without SA_RESTART).
void deadline_passed(int) {}

std::atomic<int> chosen_signal{0};

// A real-time signal the program leaves at its default and does not block
// (a blocked one may be read through sigwait or a signalfd), taken for the
// deadline once, from the highest down; 0 where none is free.
int choose_signal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t blocked;
        if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0)
            return;
        for (int signal = SIGRTMAX; signal >= SIGRTMIN; --signal) {
            struct sigaction current;
            if (sigismember(&blocked, signal) || ::sigaction(signal, nullptr, &current) != 0 ||
                (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction ours = {};
            ours.sa_handler = deadline_passed;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = 0;
            if (::sigaction(signal, &ours, nullptr) == 0) {
                chosen_signal.store(signal);
                return;
            }
        }
    });
    const int signal = chosen_signal.load();
    // The program may have taken the signal for itself since: then it is left alone.
    struct sigaction current;
    if (signal == 0 || ::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != deadline_passed)
        return 0;
    return signal;
}

// A timer that sends the deadline signal to this thread at the deadline, and
// every 10 ms after it, in case the first came just before the thread blocked.
// The signal is unblocked on this thread while the timer lives; what is still
// pending of it at the end is taken, so it interrupts nothing else later.
class deadline_timer
{
public:
    explicit deadline_timer(wait_clock::duration remaining)
    {
        signal = choose_signal();
        if (signal == 0)
            return;
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        if (::pthread_sigmask(SIG_UNBLOCK, &only, &old_mask) != 0)
            return;
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
            (void)::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
            return;
        }
        const auto nanoseconds =
            std::max<long long>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count());
        struct itimerspec when = {};
        when.it_value.tv_sec = time_t(nanoseconds / 1000000000);
        when.it_value.tv_nsec = long(nanoseconds % 1000000000);
        when.it_interval.tv_nsec = 10000000;
        if (::timer_settime(timer, 0, &when, nullptr) != 0) {
            ::timer_delete(timer);
            (void)::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
            return;
        }
        armed = true;
    }
    deadline_timer(const deadline_timer&) = delete;
    deadline_timer& operator=(const deadline_timer&) = delete;
    ~deadline_timer()
    {
        if (!armed)
            return;
        ::timer_delete(timer);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        (void)::pthread_sigmask(SIG_BLOCK, &only, nullptr);
        const struct timespec none = {};
        while (::sigtimedwait(&only, nullptr, &none) == signal) {
        }
        (void)::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    }

    bool is_armed() const { return armed; }

private:
    int signal = 0;
    bool armed = false;
    timer_t timer = {};
    sigset_t old_mask;
};

// The wait where no timer signal can be had: tries again and again, with
// pauses that grow from 1 ms to 50 ms.
int poll_until(int fd, wait_clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            return error;
        const wait_clock::time_point now = wait_clock::now();
        if (now >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::min<wait_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// One try without waiting: 0, EWOULDBLOCK or another errno value.
int try_lock(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}
}

void locked_descriptor::reset(int other)
{
    if (held >= 0) {
        if (slot < 0 || listed[slot].load() == held + 1) {
            // Unlocked before it is unlisted: a child forked in between holds a copy without the lock.
            (void)::flock(held, LOCK_UN);
            if (slot >= 0)
                listed[slot].store(0);
            ::close(held);
        } else {
            // This is a fork's child, which closed it already; the number may be another file's now.
            listed[slot].store(0);
        }
    }
    held = other;
    slot = other >= 0 ? list(other) : -1;
}

int lock_until(int fd, wait_clock::time_point deadline, const std::function<void()>& waiting)
{
    int error = try_lock(fd);
    if (error != EWOULDBLOCK)
        return error;
    waiting();
    const wait_clock::time_point now = wait_clock::now();
    if (now >= deadline)
        return EWOULDBLOCK;
    const deadline_timer timer(deadline - now);
    if (!timer.is_armed())
        return poll_until(fd, deadline);
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return 0;
        error = errno;
        if (error != EINTR)
            return error;
        // Interrupted by the deadline or by a signal of the program's own.
        if (wait_clock::now() >= deadline)
            return try_lock(fd);
    }
}

namespace detail
{
int deadline_signal()
{
    return chosen_signal.load();
}
}
}
}
