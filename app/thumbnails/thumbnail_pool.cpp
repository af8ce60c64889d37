#include "thumbnails/thumbnail_pool.h"

// Qt
#include <QObject>

// STL
#include <chrono>
#include <thread>

namespace
{
// Stops the workers before the pool waits for them: an idle worker would
// otherwise sleep out its wake-up interval.
struct pool_holder
{
    ost::thread_pool<void> pool{2};

    ~pool_holder() { pool.stop_now(); }
};

pool_holder holder;
}

ost::thread_pool<void>& thumbnail_pool = holder.pool;
std::atomic<int> running_thumbnail_jobs{0};

std::int64_t drop_queued_thumbnail_jobs()
{
    return thumbnail_pool.drop_queued();
}

std::int64_t busy_thumbnail_jobs()
{
    return thumbnail_pool.busy();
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
