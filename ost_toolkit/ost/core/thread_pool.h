#pragma once

// Local
#include "ost/core/thread.h"

// STL
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ost
{
template <class T>
class thread_pool;

// A fixed set of workers taking jobs from one first-in-first-out queue.
// The queue is guarded by mutex; busy counts jobs taken and not yet
// returned. Owners may drop queued jobs (under mutex) and poll busy.
// Destruction runs every job still queued, then joins the workers.
// A job must not destroy its own pool. Created and destroyed by its owner's
// thread; jobs may be pushed from any thread.
template <>
class thread_pool<void>
{
public:
    using job_type = std::function<void(ost::thread&)>;

    // Throws what starting a worker throws, after the started ones have ended.
    explicit thread_pool(int worker_count);
    ~thread_pool();
    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    void push(const job_type& job);

    std::vector<std::unique_ptr<ost::thread_wait>> workers;
    std::deque<job_type> queue;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::condition_variable wake;
    std::atomic<std::int64_t> busy{0};
    // Idle waits begun, and those that ran out at their deadline.
    std::atomic<std::uint64_t> waits{0};
    std::atomic<std::uint64_t> timed_out_waits{0};

private:
    void worker_body(ost::thread& worker);
};
}
