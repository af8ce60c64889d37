#include "thumbnails/thumbnail_pool.h"

// Qt
#include <QObject>

// STL
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
// Stops the workers before the pool waits for them: an idle worker would
// otherwise sleep out its wake-up interval.
struct pool_holder
{
    ost::thread_pool<void> pool{2};

    ~pool_holder()
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.queue.clear();
        pool.stop.store(true);
        for (auto& worker : pool.workers)
            worker->stop.store(true);
        pool.wake.notify_all();
    }
};

pool_holder holder;
}

ost::thread_pool<void>& thumbnail_pool = holder.pool;
std::atomic<int> running_thumbnail_jobs{0};

std::int64_t drop_queued_thumbnail_jobs()
{
    std::lock_guard<std::mutex> lock(thumbnail_pool.mutex);
    thumbnail_pool.queue.clear();
    return thumbnail_pool.busy.load();
}

std::int64_t busy_thumbnail_jobs()
{
    std::lock_guard<std::mutex> lock(thumbnail_pool.mutex);
    return thumbnail_pool.busy.load();
}

bool wait_for_thumbnail_jobs(int rounds)
{
    for (int round = 0; round < rounds && busy_thumbnail_jobs() > 0; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return busy_thumbnail_jobs() == 0;
}

QObject* thumbnail_relay()
{
    static QObject* const relay = new QObject; // lives as long as the process
    return relay;
}
