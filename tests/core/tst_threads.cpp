// Threads, the thread pool and the background runner ost::async.

// Local
#include "process_movement.h"
#include "ost/core/async.h"
#include "ost/core/thread.h"
#include "ost/core/thread_pool.h"

// Qt
#include <QProcess>
#include <QtTest>

// System
#include <sys/resource.h>

// STL
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <string>
#include <mutex>
#include <thread>

namespace
{
// A one-shot gate a test opens for threads waiting on it.
class gate
{
public:
    // Setting the flag while holding the mutex means a waiter cannot check it and then miss the
    // notify. The flag is never reset, so every later wait returns true at once.
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        is_open = true;
        changed.notify_all();
    }
    // Returns true once open() has been called, or false after timeout_ms. The predicate form also
    // covers an open() that came before the wait and spurious wake-ups.
    bool wait(int timeout_ms = slow_work_ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return is_open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool is_open = false;
};

std::size_t tracked_threads()
{
    // Tests poll this until it reaches zero to see that every ost::async thread has ended and been
    // removed.
    return ost::thread_vector::instance().size();
}

// ost::async functions now waiting in ost::async_join.
int joining_functions()
{
    ost::thread_vector& threads = ost::thread_vector::instance();
    // Holding the singleton's mutex keeps the running map and its joining flags from changing
    // during the count.
    std::lock_guard<std::mutex> lock(threads.mutex);
    int count = 0;
    // Only the joining flag of each entry is read; the key is unused.
    for (const auto& [number, state] : threads.running)
        count += state.joining ? 1 : 0;
    return count;
}

// A line of /proc/self/status, such as "VmSize:", as its number.
long status_value(const std::string& key)
{
    // Linux-only. It reads the process's own status file, one "Key:\tvalue" line at a time.
    std::ifstream status("/proc/self/status");
    std::string line;
    // The first line that starts with key wins. std::stol skips the whitespace after the key and
    // stops at the unit, so "VmSize:   123456 kB" gives 123456.
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    // Key not found, or the file could not be read.
    return -1;
}

// Builds a pool of more workers than the address space left allows.
int pool_child()
{
    // VmSize is the current virtual size in kB. Exit codes 2 and 3 tell the parent which setup
    // step failed, since the parent expects 0.
    const long used_kb = status_value("VmSize:");
    if (used_kb <= 0)
        return 2;
    // Room for a few 8 MB thread stacks, far from 200.
    const rlim_t limit = rlim_t(used_kb + 64 * 1024) * 1024;
    // The soft and hard limits are the same, so the process cannot raise the soft limit again
    // later.
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0)
        return 3;
    try {
        // The parent expects the constructor to throw std::system_error once a worker thread
        // cannot be created. If it returns, "not refused" is printed and the parent's output check
        // fails.
        ost::thread_pool<void> pool(200);
        std::cout << "not refused" << std::endl;
    } catch (const std::system_error&) {
        // Every started worker has ended: only this thread is left.
        std::cout << "refused, threads left: " << status_value("Threads:") << std::endl;
    }
    // The exit code is 0 on both paths; the parent tells them apart by the printed line.
    return 0;
}
}

// QTest::qExec runs each private slot as a test, in the order declared.
class tst_threads : public QObject
{
    Q_OBJECT

private slots:
    void thread_never_started_runs_destroy_callbacks();
    void thread_destruction_stops_a_looping_body();
    void thread_wait_waits_for_the_body();
    void thread_after_body_returned();
    void thread_ids_are_consecutive();

    void pool_one_worker_keeps_push_order();
    void pool_wakes_a_waiting_worker_at_once();
    void pool_destruction_drains_the_queue();
    void pool_busy_counts_running_jobs();
    void pool_owner_may_drop_queued_jobs();
    void pool_stop_now_ends_the_workers_after_their_running_jobs();
    void pool_worker_counts();
    void pool_that_cannot_start_a_worker_throws();

    void async_returns_before_the_function_ends();
    void async_reaps_ended_threads();
    void async_inside_async_does_not_deadlock();
    void async_join_waits_for_running_functions();
    void async_joins_from_two_functions_at_once();
    void async_join_while_another_join_waits();
    void exit_waits_for_a_running_function();
};

// A default-built ost::thread has no system thread and counts as finished. Its destructor still
// runs both callback lists.
void tst_threads::thread_never_started_runs_destroy_callbacks()
{
    QStringList calls;
    {
        ost::thread idle;
        QVERIFY(idle.finished.load());
        QVERIFY(!idle.stop.load());
        QVERIFY(!idle.system_thread);
        idle.on_destroy.push_back([&] { calls << "plain"; });
        idle.on_destroy_with_thread.push_back([&](ost::thread& self) {
            calls << "with thread";
            QVERIFY(&self == &idle);
        });
    }
    // The list comparison is ordered: plain on_destroy callbacks run before the ones that take the
    // thread.
    QCOMPARE(calls, (QStringList{"plain", "with thread"}));
}

// The body ends only once stop is set, so the test returns only if the destructor sets stop and
// then waits for the body.
void tst_threads::thread_destruction_stops_a_looping_body()
{
    std::atomic<bool> body_ended{false};
    {
        ost::thread looping([&](ost::thread& self) {
            while (!self.stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            body_ended = true;
        });
        // finished must not become true before the body has ended.
        QVERIFY(!looping.finished.load() || body_ended.load());
    }
    QVERIFY(body_ended.load());
}

// ost::thread_wait's destructor must wait for the body without setting stop.
void tst_threads::thread_wait_waits_for_the_body()
{
    gate release;
    std::atomic<bool> stop_seen{false};
    std::atomic<bool> body_ended{false};
    // Declared outside the inner scope so that it outlives the thread_wait and can be joined
    // afterwards.
    std::thread opener;
    {
        ost::thread_wait waiting([&](ost::thread& self) {
            release.wait();
            stop_seen = self.stop.load();
            body_ended = true;
        });
        // The gate must be opened from another thread, because the end of the scope blocks in the
        // thread_wait destructor.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.open();
        });
    }
    // The destructor returned only after the body ended by itself, and it
    // did not ask the body to stop first.
    QVERIFY(body_ended.load());
    QVERIFY(!stop_seen.load());
    // A joinable std::thread that is destroyed without a join would call std::terminate.
    opener.join();
}

void tst_threads::thread_after_body_returned()
{
    // The lambda holds its own copy of this pointer. After the local reset below, the body is the
    // only owner, so watch expiring shows that the body was destroyed.
    auto captured = std::make_shared<int>(5);
    std::weak_ptr<int> watch = captured;
    QStringList finish_calls;
    ost::thread worker;
    worker.on_finish.push_back([&] { finish_calls << "plain"; });
    worker.on_finish_with_thread.push_back([&](ost::thread&) { finish_calls << "with thread"; });
    worker.start([captured](ost::thread&) { (void)captured; });
    captured.reset();
    QTRY_VERIFY_WITH_TIMEOUT(worker.finished.load(), slow_work_ms);
    // The join makes sure everything the system thread does after setting finished is complete
    // before the checks below.
    worker.system_thread->join();
    QVERIFY(worker.stop.load());
    QVERIFY(!worker.body);
    // The body (and what it captured) went with the system thread.
    QVERIFY(watch.expired());
    QCOMPARE(finish_calls, (QStringList{"plain", "with thread"}));
}

// Each construction takes the next id, so two objects built one after the other on this thread
// differ by one.
void tst_threads::thread_ids_are_consecutive()
{
    ost::thread first;
    ost::thread second;
    QCOMPARE(second.id, first.id + 1);
}

void tst_threads::pool_one_worker_keeps_push_order()
{
    std::vector<int> order;
    std::mutex order_mutex;
    {
        // Only one worker takes jobs off the queue, so they run in push order. The pool's
        // destructor at the end of the scope lets all 50 run before the checks.
        ost::thread_pool<void> pool(1);
        for (int index = 0; index < 50; ++index)
            pool.push([&, index](ost::thread&) {
                std::lock_guard<std::mutex> lock(order_mutex);
                order.push_back(index);
            });
    }
    QCOMPARE(order.size(), std::size_t(50));
    for (int index = 0; index < 50; ++index)
        QCOMPARE(order[std::size_t(index)], index);
}

void tst_threads::pool_wakes_a_waiting_worker_at_once()
{
    // waits() counts the worker's entries into its wait and timed_out_waits() counts the waits
    // that ran out.
    ost::thread_pool<void> pool(1);
    // The worker counts its wait under the mutex and only lets go of the
    // mutex inside the wait: once counted, a push finds it waiting.
    QTRY_VERIFY_WITH_TIMEOUT(pool.waits() >= 1, slow_work_ms);
    // The baseline is taken only after the worker is known to be waiting.
    const std::uint64_t timed_out_before = pool.timed_out_waits();
    std::atomic<std::uint64_t> timed_out_at_run{0};
    std::atomic<bool> ran{false};
    pool.push([&](ost::thread&) {
        // Read on the worker, so this shows whether a timeout was counted before the job was
        // picked up.
        timed_out_at_run = pool.timed_out_waits();
        ran = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ran.load(), slow_work_ms);
    // Without the wake-up the wait would have run out its 1 s first.
    QCOMPARE(timed_out_at_run.load(), timed_out_before);
}

// The destructor must run every queued job before it returns, not drop them.
void tst_threads::pool_destruction_drains_the_queue()
{
    std::atomic<int> done{0};
    gate release;
    {
        ost::thread_pool<void> pool(2);
        // This job holds one of the two workers until the gate opens, while the other worker works
        // through the queue.
        pool.push([&](ost::thread&) { release.wait(); });
        for (int index = 0; index < 20; ++index)
            pool.push([&](ost::thread&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++done;
            });
        // Opened before the scope ends. Otherwise the destructor would wait on this job until the
        // gate timed out.
        release.open();
    }
    // The blocking first job does not count, so exactly the 20 others must have run.
    QCOMPARE(done.load(), 20);
}

void tst_threads::pool_busy_counts_running_jobs()
{
    ost::thread_pool<void> pool(2);
    gate release;
    std::atomic<std::int64_t> busy_inside{-1};
    pool.push([&](ost::thread&) {
        // Read from inside the job, so the count already includes this job.
        busy_inside = pool.busy();
        release.wait();
    });
    QTRY_VERIFY_WITH_TIMEOUT(busy_inside.load() >= 1, slow_work_ms);
    // While the job is blocked, only it is running; the second worker is idle.
    QCOMPARE(pool.busy(), std::int64_t(1));
    release.open();
    QTRY_COMPARE_WITH_TIMEOUT(pool.busy(), std::int64_t(0), slow_work_ms);
    // idle() is true here with nothing running and nothing queued.
    QVERIFY(pool.idle());
}

void tst_threads::pool_owner_may_drop_queued_jobs()
{
    std::atomic<int> ran{0};
    gate release;
    {
        ost::thread_pool<void> pool(1);
        pool.push([&](ost::thread&) { release.wait(); });
        // Waiting until the single worker is busy makes sure the five jobs below stay queued.
        QTRY_COMPARE_WITH_TIMEOUT(pool.busy(), std::int64_t(1), slow_work_ms);
        for (int index = 0; index < 5; ++index)
            pool.push([&](ost::thread&) { ++ran; });
        QCOMPARE(pool.drop_queued(), std::int64_t(1));
        release.open();
    }
    // The dropped jobs never run, even after the worker is freed and the pool's destructor has
    // run.
    QCOMPARE(ran.load(), 0);
}

void tst_threads::pool_stop_now_ends_the_workers_after_their_running_jobs()
{
    std::atomic<int> ran{0};
    std::atomic<bool> worker_told_to_stop{false};
    gate release;
    {
        ost::thread_pool<void> pool(1);
        pool.push([&](ost::thread& worker) {
            release.wait();
            // Read after the gate opens, that is, after stop_now() has been called.
            worker_told_to_stop = worker.stop.load();
        });
        QTRY_COMPARE_WITH_TIMEOUT(pool.busy(), std::int64_t(1), slow_work_ms);
        for (int index = 0; index < 5; ++index)
            pool.push([&](ost::thread&) { ++ran; });
        pool.stop_now();
        // The running job still counts, so the pool is not idle.
        QVERIFY(!pool.idle());
        release.open();
    }
    QVERIFY(worker_told_to_stop.load());
    // The five jobs queued behind the running one were never started.
    QCOMPARE(ran.load(), 0);
}

void tst_threads::pool_worker_counts()
{
    // A negative worker count is refused with std::length_error before any worker starts.
    QVERIFY_EXCEPTION_THROWN(ost::thread_pool<void> pool(-1), std::length_error);
    std::atomic<int> ran{0};
    {
        // No worker: queued jobs never run and go with the pool.
        ost::thread_pool<void> pool(0);
        pool.push([&](ost::thread&) { ++ran; });
        QCOMPARE(pool.worker_count(), std::size_t(0));
        // The queued job keeps the pool from being idle, and destroying it does not wait for a
        // worker that does not exist.
        QVERIFY(!pool.idle());
    }
    QCOMPARE(ran.load(), 0);
}

void tst_threads::pool_that_cannot_start_a_worker_throws()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("Sanitizers reserve more address space than a limit can leave room for");
#endif
    // Runs in a child process because lowering RLIMIT_AS would limit the whole test process. If it
    // hangs, it is killed rather than blocking the suite.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--pool-child"});
    // Before, the constructor waited for ever on workers nobody stopped.
    QVERIFY(finish_unless_stuck(child));
    QCOMPARE(child.exitCode(), 0);
    // One thread left in the child means every worker the pool had started ended before the
    // exception left the constructor.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("refused, threads left: 1\n"));
}

void tst_threads::async_returns_before_the_function_ends()
{
    gate release;
    std::atomic<bool> ended{false};
    std::thread::id runner;
    ost::async([&] {
        runner = std::this_thread::get_id();
        release.wait();
        ended = true;
    });
    // The function is still blocked on the gate, so async must already have returned.
    QVERIFY(!ended.load());
    release.open();
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), slow_work_ms);
    // runner is written before ended, which is atomic, so once ended is seen it is safe to read
    // runner.
    QVERIFY(runner != std::this_thread::get_id());
    QTRY_COMPARE_WITH_TIMEOUT(tracked_threads(), std::size_t(0), slow_work_ms);
}

void tst_threads::async_reaps_ended_threads()
{
    std::atomic<int> done{0};
    // Each of the 20 calls starts its own tracked thread, and each must be removed after its
    // function returns.
    for (int index = 0; index < 20; ++index)
        ost::async([&] { ++done; });
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), 20, slow_work_ms);
    // The reaper looks every 10 ms.
    QTRY_COMPARE_WITH_TIMEOUT(tracked_threads(), std::size_t(0), slow_work_ms);
}

void tst_threads::async_inside_async_does_not_deadlock()
{
    std::atomic<bool> inner_ran{false};
    // The inner async is started from an async thread; the test passes only if that call neither
    // blocks nor deadlocks.
    ost::async([&] { ost::async([&] { inner_ran = true; }); });
    QTRY_VERIFY_WITH_TIMEOUT(inner_ran.load(), slow_work_ms);
    QTRY_COMPARE_WITH_TIMEOUT(tracked_threads(), std::size_t(0), slow_work_ms);
}

void tst_threads::async_join_waits_for_running_functions()
{
    std::atomic<int> finished{0};
    for (int index = 0; index < 3; ++index)
        ost::async([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Started while the join is already waiting: joined as well.
            ost::async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++finished;
            });
            ++finished;
        });
    // Must return only after the three outer functions and the three inner ones they start during
    // the join: 6 increments.
    ost::async_join();
    QCOMPARE(finished.load(), 6);
    // Once the join returns, no thread is tracked any more.
    QCOMPARE(tracked_threads(), std::size_t(0));

    // A function joining from its own thread skips itself.
    std::atomic<bool> joined_inside{false};
    // If this function's async_join waited for itself, neither it nor the outer join below would
    // ever return.
    ost::async([&] {
        ost::async_join();
        joined_inside = true;
    });
    // This join waits for the function above, which in turn waits inside its own join.
    ost::async_join();
    QVERIFY(joined_inside.load());
}

void tst_threads::async_joins_from_two_functions_at_once()
{
    gate release;
    std::atomic<bool> worker_done{false};
    std::atomic<int> returned{0};
    std::atomic<int> saw_worker_done{0};
    // This worker blocks on the gate, so both joiners below must wait for it.
    ost::async([&] {
        release.wait();
        worker_done = true;
    });
    // Two async functions join at the same time. Each must skip the other and also itself.
    for (int index = 0; index < 2; ++index)
        ost::async([&] {
            ost::async_join();
            saw_worker_done += worker_done.load() ? 1 : 0;
            ++returned;
        });
    // Each join skips the other, which may be waiting for it, but not the worker.
    QTRY_COMPARE_WITH_TIMEOUT(joining_functions(), 2, slow_work_ms);
    QCOMPARE(returned.load(), 0);
    release.open();
    QTRY_COMPARE_WITH_TIMEOUT(returned.load(), 2, slow_work_ms);
    QCOMPARE(saw_worker_done.load(), 2);
    // Joins the two joiners, which have returned but may still be tracked.
    ost::async_join();
    QCOMPARE(tracked_threads(), std::size_t(0));
}

void tst_threads::async_join_while_another_join_waits()
{
    gate release;
    std::atomic<bool> worker_done{false};
    std::atomic<bool> inner_returned{false};
    std::atomic<bool> inner_saw_worker_done{false};
    ost::async([&] {
        release.wait();
        worker_done = true;
    });
    std::atomic<bool> outer_returned{false};
    // A plain std::thread, not an async function, so its join skips no one and waits for every
    // tracked function.
    std::thread outer([&] {
        ost::async_join();
        outer_returned = true;
    });
    // Gives the outer join time to start waiting before the inner joiner exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ost::async([&] {
        ost::async_join();
        inner_saw_worker_done = worker_done.load();
        inner_returned = true;
    });
    // Waits until the inner function is inside its join, or has already returned if that step was
    // missed.
    QTRY_VERIFY_WITH_TIMEOUT(inner_returned.load() || joining_functions() == 1, slow_work_ms);
    // The outer join is still waiting, because the worker is still blocked.
    QVERIFY(!outer_returned.load());
    release.open();
    QTRY_VERIFY_WITH_TIMEOUT(inner_returned.load(), slow_work_ms);
    // It waited for the worker although another join was waiting for it too.
    QVERIFY(inner_saw_worker_done.load());
    // The outer join returns only after the worker and the inner joiner have ended.
    outer.join();
    QCOMPARE(tracked_threads(), std::size_t(0));
}

void tst_threads::exit_waits_for_a_running_function()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--exit-child"});
    QVERIFY(finish_unless_stuck(child));
    QCOMPARE(child.exitCode(), 0);
    const QByteArray output = child.readAllStandardOutput();
    // The order of the lines shows that the child's process exit waited for the async function to
    // print.
    QCOMPARE(output, QByteArray("main returned\nfunction finished\n"));
}

// A hand-written main lets the child modes run before any QCoreApplication or test object is
// created.
int main(int argc, char* argv[])
{
    // The function sleeps longer than main takes to return, so "main returned" is printed first.
    if (argc == 2 && QByteArray(argv[1]) == "--exit-child") {
        // main returns while the function still runs: exit must wait for it.
        ost::async([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::cout << "function finished" << std::endl;
        });
        std::cout << "main returned" << std::endl;
        return 0;
    }
    if (argc == 2 && QByteArray(argv[1]) == "--pool-child")
        return pool_child();
    QCoreApplication app(argc, argv);
    tst_threads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_threads.moc"
