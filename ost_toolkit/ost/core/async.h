#pragma once

// Local
#include "ost/core/thread.h"

// STL
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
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
// Any thread may join, several at once. Called from inside an ost::async
// function it skips that function itself and the functions that were already
// waiting in a join when it began: those may be waiting for it in turn.
void async_join();

// The threads started by ost::async, the reaper that releases ended ones
// every 10 ms, and the list mutex. One process-wide instance; its
// destruction at exit waits for every function still running. The list is
// shared by callers of ost::async, the reaper and joiners under mutex, and
// so is running.
class thread_vector
{
public:
    thread_vector();
    ~thread_vector();
    thread_vector(const thread_vector&) = delete;
    thread_vector& operator=(const thread_vector&) = delete;

    std::uint64_t function_started();
    void function_returned(std::uint64_t number);
    void add(const std::shared_ptr<ost::thread_wait>& started, std::uint64_t number);
    void join_all();
    std::size_t size();

    std::unique_ptr<ost::thread_wait> reaper;
    std::vector<std::shared_ptr<ost::thread_wait>> threads;
    std::mutex mutex;
    struct function_state
    {
        const ost::thread* thread = nullptr; // null until listed in threads
        bool joining = false;
    };
    // Functions not yet returned, by number.
    std::map<std::uint64_t, function_state> running;
    std::condition_variable running_changed;
    std::uint64_t next_function = 1;

    static thread_vector& instance();

private:
    void reap(ost::thread& self);
};
}
