/*
 * Runs pushed jobs on a fixed set of thread_wait workers that loop in worker_body. Each worker
 * takes the front job under mutex, runs it unlocked, then waits on wake for at most a second. The
 * pool's stop ends a worker only on an empty queue; stop_now sets each worker's own flag instead.
 */
#include "ost/core/thread_pool.h"

// STL
#include <chrono>

namespace ost
{
thread_pool<void>::thread_pool(int worker_count)
{
    workers.reserve(static_cast<std::size_t>(worker_count));
    try {
        for (int index = 0; index < worker_count; ++index)
            workers.push_back(std::make_unique<ost::thread_wait>([this](ost::thread& worker) { worker_body(worker); }));
    } catch (...) {
        // The started workers wait on members that unwinding destroys: end them first.
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop.store(true);
            wake.notify_all();
        }
        workers.clear();
        throw;
    }
}

thread_pool<void>::~thread_pool()
{
    // No notify follows, so an idle worker notices stop only at its one-second deadline.
    stop.store(true);
    // Each worker drains the queue before it sees stop with an empty queue.
    for (std::unique_ptr<ost::thread_wait>& worker : workers)
        worker.reset();
    workers.clear();
}

void thread_pool<void>::push(const job_type& job)
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(job);
    wake.notify_one();
}

std::int64_t thread_pool<void>::drop_queued()
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
    return busy_jobs.load();
}

std::int64_t thread_pool<void>::busy() const
{
    return busy_jobs.load();
}

bool thread_pool<void>::idle() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return queue.empty() && busy_jobs.load() == 0;
}

void thread_pool<void>::stop_now()
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
    stop.store(true);
    for (std::unique_ptr<ost::thread_wait>& worker : workers)
        worker->stop.store(true);
    wake.notify_all();
}

std::size_t thread_pool<void>::worker_count() const
{
    return workers.size();
}

std::uint64_t thread_pool<void>::waits() const
{
    return wait_count.load();
}

std::uint64_t thread_pool<void>::timed_out_waits() const
{
    return timed_out_wait_count.load();
}

void thread_pool<void>::worker_body(ost::thread& worker)
{
    for (;;) {
        // The worker's own flag, set by stop_now, ends it even with jobs still queued.
        if (worker.stop.load())
            return;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (queue.empty()) {
                lock.unlock();
                if (stop.load())
                    return;
            } else {
                // The job is counted before the lock is released, so idle and drop_queued never
                // see it as neither queued nor busy.
                ++busy_jobs;
                job_type job = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                job(worker);
                --busy_jobs;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        // There is one deadline for the whole wait: spurious wake-ups loop without extending it,
        // and work or stop sends the worker back to the top.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        ++wait_count;
        while (queue.empty() && !stop.load()) {
            if (wake.wait_until(lock, deadline) == std::cv_status::timeout) {
                ++timed_out_wait_count;
                break;
            }
        }
    }
}
}
