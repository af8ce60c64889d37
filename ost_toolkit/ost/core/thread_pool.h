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
// returned. Destruction runs every job still queued, then joins the workers.
// A job must not destroy its own pool. Created and destroyed by its owner's
// thread; jobs may be pushed, dropped and counted from any thread.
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

    // Drops every job not yet taken and returns the jobs taken and not yet
    // finished, read under the same lock: a job that is just starting is
    // either dropped or counted.
    std::int64_t drop_queued();

    // Jobs taken and not yet finished.
    std::int64_t busy() const;

    // No job queued and none running.
    bool idle() const;

    // Drops the queued jobs and tells every worker to end now, so destruction
    // waits only for the jobs running, not for idle workers' wake-up interval.
    void stop_now();

    std::size_t worker_count() const;

    // Idle waits begun, and those that ran out at their deadline.
    std::uint64_t waits() const;
    std::uint64_t timed_out_waits() const;

private:
    void worker_body(ost::thread& worker);

    std::vector<std::unique_ptr<ost::thread_wait>> workers;
    std::deque<job_type> queue;
    mutable std::mutex mutex;
    std::atomic<bool> stop{false};
    std::condition_variable wake;
    std::atomic<std::int64_t> busy_jobs{0};
    std::atomic<std::uint64_t> wait_count{0};
    std::atomic<std::uint64_t> timed_out_wait_count{0};
};
}
