#pragma once

// STL
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ost
{
// One system thread running a body that receives this object, so the body
// can poll stop. Created and destroyed by its owner's thread; only finished
// and stop are shared with the system thread. Never detached: the destructor
// sets stop and joins.
class thread
{
public:
    thread();
    explicit thread(const std::function<void(ost::thread&)>& body);
    ~thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    void start(const std::function<void(ost::thread&)>& body);
    void run();

    std::shared_ptr<std::thread> system_thread;
    int id;
    std::atomic<bool> finished{true};
    std::atomic<bool> stop{false};
    std::vector<std::function<void()>> on_destroy;
    std::vector<std::function<void(ost::thread&)>> on_destroy_with_thread;
    std::vector<std::function<void()>> on_finish;
    std::vector<std::function<void(ost::thread&)>> on_finish_with_thread;
    std::function<void(ost::thread&)> body;

protected:
    void join_if_joinable();
};

// A thread whose destruction first waits for the body to end by itself
// (without setting stop); the body must end on a signal of its own.
class thread_wait : public thread
{
public:
    explicit thread_wait(const std::function<void(ost::thread&)>& body);
    virtual ~thread_wait();
};
}
