/*
 * Runs functions on background threads and lets any thread wait for them. ost::async takes a
 * number from the process-wide thread_vector before the thread exists. The thread runs the
 * function with current_function set to that number and then reports it returned, and add lists
 * the thread and ties it to the number. join_all waits on running_changed until only skipped
 * functions remain, then moves the threads of returned functions out of the list and releases them
 * outside the mutex. A reaper thread releases finished entries every 10 ms, and the destructor
 * stops it before the final join.
 */
#include "ost/core/async.h"

// STL
#include <cerrno>
#include <ctime>
#include <set>

namespace ost
{
namespace
{
// The number of the ost::async function this thread runs, 0 on other threads.
thread_local std::uint64_t current_function = 0;

// Restarts with the remaining time when a signal interrupts, so the pause lasts the full 10 ms.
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
    // The reaper is stopped and joined first, so it no longer touches threads while join_all and
    // clear change the list.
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

std::uint64_t thread_vector::function_started()
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::uint64_t number = next_function++;
    running[number] = function_state();
    return number;
}

void thread_vector::function_returned(std::uint64_t number)
{
    std::lock_guard<std::mutex> lock(mutex);
    running.erase(number);
    running_changed.notify_all();
}

void thread_vector::add(const std::shared_ptr<ost::thread_wait>& started, std::uint64_t number)
{
    std::lock_guard<std::mutex> lock(mutex);
    threads.push_back(started);
    const auto found = running.find(number);
    // A function that has already returned has no entry, and its thread stays listed until the
    // reaper or a join releases it.
    if (found != running.end())
        found->second.thread = started.get();
}

void thread_vector::join_all()
{
    const std::uint64_t self = current_function;
    std::vector<std::shared_ptr<ost::thread_wait>> taken;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Functions already waiting in a join may be waiting for this one:
        // waiting for them in turn would deadlock. Main waits for all.
        std::set<std::uint64_t> skipped;
        if (self != 0) {
            skipped.insert(self);
            for (const auto& [number, state] : running)
                if (state.joining)
                    skipped.insert(number);
            // Marking itself as joining lets a join begun later in another function skip this one.
            running[self].joining = true;
            running_changed.notify_all();
        }
        // With self 0 nothing is skipped, so main waits until running is empty, including
        // functions started while it waits.
        running_changed.wait(lock, [&] {
            for (const auto& [number, state] : running)
                if (skipped.count(number) == 0)
                    return false;
            return true;
        });
        if (self != 0)
            running[self].joining = false;

        // Every function still running is skipped; the threads of the
        // others have returned their function and end at once.
        std::set<const ost::thread*> still_running;
        for (const auto& [number, state] : running)
            still_running.insert(state.thread);
        std::vector<std::shared_ptr<ost::thread_wait>> kept;
        for (std::shared_ptr<ost::thread_wait>& entry : threads) {
            if (still_running.count(entry.get()) != 0)
                kept.push_back(std::move(entry));
            else
                taken.push_back(std::move(entry));
        }
        threads = std::move(kept);
    }
    // Released in start order, outside the mutex; each release joins its thread.
    for (std::shared_ptr<ost::thread_wait>& entry : taken)
        entry.reset();
}

std::size_t thread_vector::size()
{
    std::lock_guard<std::mutex> lock(mutex);
    return threads.size();
}

void thread_vector::reap(ost::thread& self)
{
    while (!self.stop.load()) {
        sleep_10_ms();
        for (;;) {
            std::shared_ptr<ost::thread_wait> ended;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (auto entry = threads.begin(); entry != threads.end(); ++entry) {
                    // One finished entry is taken per pass and released outside the mutex, so the
                    // join in its release never holds up other callers of the mutex.
                    if ((*entry)->finished.load()) {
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
    const std::uint64_t number = threads.function_started();
    std::shared_ptr<ost::thread_wait> started;
    try {
        started = std::make_shared<ost::thread_wait>([function, number, &threads](ost::thread&) {
            current_function = number;
            function();
            threads.function_returned(number);
        });
    } catch (...) {
        threads.function_returned(number);
        throw;
    }
    threads.add(started, number);
}

void async_join()
{
    thread_vector::instance().join_all();
}
}
