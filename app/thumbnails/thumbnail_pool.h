#pragma once

// Local
#include "ost/core/thread_pool.h"

// STL
#include <atomic>
#include <cstdint>

class QObject;

// The two workers that make thumbnails, created before main. Jobs start in the
// order they were pushed. At exit the pool is stopped before it is destroyed,
// so its idle workers return at once.
extern ost::thread_pool<void>& thumbnail_pool;

// Jobs from their start to their end; queued jobs are not counted.
extern std::atomic<int> running_thumbnail_jobs;

// Drops every job still queued (under the pool's mutex) and returns the jobs a
// worker has taken and not finished, counted from the moment a job leaves the
// queue, so no job that is just starting is missed.
std::int64_t drop_queued_thumbnail_jobs();

// Jobs a worker has taken and not let go of: a job counts until its function
// has returned, so with everything it held freed.
std::int64_t busy_thumbnail_jobs();

// Sleeps 100 ms at a time, at most `rounds` times, while a job is taken;
// true when none is left. GUI thread; no events are processed.
bool wait_for_thumbnail_jobs(int rounds);

// The object on the GUI thread through which jobs hand results back: it is
// created by the first call (made on the GUI thread before any job is pushed)
// and never destroyed.
QObject* thumbnail_relay();
