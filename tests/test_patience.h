#pragma once

// How long the suites wait before they call something stuck. A CI machine
// may be loaded many times over: work there is slow, not stuck, so a wait
// either watches for progress and gives up only after a long standstill, or
// gives work whose time grows with the load minutes. A wait ends as soon as
// what it waits for has happened: a passing test never waits this long.

// How long a child process, or work that shows its progress, may stand still.
constexpr int stuck_after_ms = 60000;

// How long work that shows no progress (a job on a worker thread, a window
// to appear, a helper program to end) may take in all.
constexpr int slow_work_ms = 180000;
