#pragma once

// Local
#include "ost/core/thread.h"

// STL
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ost
{
// Runs function on a fresh background thread and returns at once.
void async(const std::function<void()>& function);

// Blocks until every function started through ost::async has returned,
// including functions those start meanwhile. main calls it before the
// QApplication is destroyed; the same wait also happens at program exit.
// Called from inside an ost::async function it skips that function's own
// thread.
void async_join();

// The threads started by ost::async, the reaper that releases ended ones
// every 10 ms, and the list mutex. One process-wide instance; its
// destruction at exit waits for every function still running. The list is
// shared by callers of ost::async, the reaper and joiners under mutex.
class thread_vector
{
public:
    thread_vector();
    ~thread_vector();
    thread_vector(const thread_vector&) = delete;
    thread_vector& operator=(const thread_vector&) = delete;

    void add(const std::shared_ptr<ost::thread_wait>& started);
    void join_all();
    std::size_t size();

    std::unique_ptr<ost::thread_wait> reaper;
    std::vector<std::shared_ptr<ost::thread_wait>> threads;
    std::mutex mutex;

    static thread_vector& instance();

private:
    void reap(ost::thread& self);
};
}
