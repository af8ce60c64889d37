/*
 * Runs a body on a std::thread that executes run. When the body returns, run clears it, sets
 * finished and stop, then calls the finish callbacks on that system thread. Ids come from one
 * counter guarded by a mutex and start at 1.
 */
#include "ost/core/thread.h"

// STL
#include <mutex>

namespace ost
{
namespace
{
int next_thread_id()
{
    static int counter = 0;
    static std::mutex counter_mutex;
    std::lock_guard<std::mutex> lock(counter_mutex);
    return ++counter;
}
}

thread::thread() : id(next_thread_id()) {}

thread::thread(const std::function<void(ost::thread&)>& body) : id(next_thread_id())
{
    start(body);
}

thread::~thread()
{
    // Destroy callbacks run on the destroying thread before stop is set, so the body may still be
    // running while they do.
    for (const std::function<void()>& callback : on_destroy)
        callback();
    for (const std::function<void(ost::thread&)>& callback : on_destroy_with_thread)
        callback(*this);
    stop.store(true);
    join_if_joinable();
}

void thread::start(const std::function<void(ost::thread&)>& new_body)
{
    finished.store(false);
    stop.store(false);
    body = new_body;
    system_thread = std::make_shared<std::thread>(&thread::run, this);
}

void thread::run()
{
    body(*this);
    body = nullptr;
    finished.store(true);
    stop.store(true);
    for (const std::function<void()>& callback : on_finish)
        callback();
    for (const std::function<void(ost::thread&)>& callback : on_finish_with_thread)
        callback(*this);
}

void thread::join_if_joinable()
{
    if (system_thread && system_thread->joinable())
        system_thread->join();
}

thread_wait::thread_wait(const std::function<void(ost::thread&)>& body) : thread(body) {}

thread_wait::~thread_wait()
{
    // This joins before thread's destructor runs, so the destroy callbacks and stop come only
    // after the body has ended by itself.
    join_if_joinable();
}
}
