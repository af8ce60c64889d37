#include "ost/core/async.h"

// STL
#include <cerrno>
#include <ctime>

namespace ost
{
namespace
{
void sleep_10_ms()
{
    timespec wanted{0, 10 * 1000 * 1000};
    timespec remaining{0, 0};
    while (nanosleep(&wanted, &remaining) != 0 && errno == EINTR)
        wanted = remaining;
}
}

thread_vector::thread_vector()
{
    // Started last, so the reaper only ever sees a complete list and mutex.
    reaper = std::make_unique<ost::thread_wait>([this](ost::thread& self) { reap(self); });
}

thread_vector::~thread_vector()
{
    reaper->stop.store(true);
    reaper->system_thread->join();
    join_all();
    threads.clear();
    reaper.reset();
}

thread_vector& thread_vector::instance()
{
    static thread_vector the_threads;
    return the_threads;
}

void thread_vector::add(const std::shared_ptr<ost::thread_wait>& started)
{
    std::lock_guard<std::mutex> lock(mutex);
    threads.push_back(started);
}

void thread_vector::join_all()
{
    const std::thread::id caller = std::this_thread::get_id();
    for (;;)
    {
        std::vector<std::shared_ptr<ost::thread_wait>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::vector<std::shared_ptr<ost::thread_wait>> kept;
            for (std::shared_ptr<ost::thread_wait>& entry : threads)
            {
                if (entry->system_thread && entry->system_thread->get_id() == caller)
                    kept.push_back(std::move(entry));
                else
                    taken.push_back(std::move(entry));
            }
            threads = std::move(kept);
        }
        if (taken.empty())
            return;
        // Released in start order; each release joins its thread.
        for (std::shared_ptr<ost::thread_wait>& entry : taken)
            entry.reset();
    }
}

std::size_t thread_vector::size()
{
    std::lock_guard<std::mutex> lock(mutex);
    return threads.size();
}

void thread_vector::reap(ost::thread& self)
{
    while (!self.stop.load())
    {
        sleep_10_ms();
        for (;;)
        {
            std::shared_ptr<ost::thread_wait> ended;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (auto entry = threads.begin(); entry != threads.end(); ++entry)
                {
                    if ((*entry)->finished.load())
                    {
                        ended = std::move(*entry);
                        threads.erase(entry);
                        break;
                    }
                }
            }
            if (!ended)
                break;
            ended.reset();
        }
    }
}

void async(const std::function<void()>& function)
{
    thread_vector& threads = thread_vector::instance();
    auto started = std::make_shared<ost::thread_wait>([function](ost::thread&) { function(); });
    threads.add(started);
}

void async_join()
{
    thread_vector::instance().join_all();
}
}
