#pragma once

// STL
#include <cstdint>
#include <functional>

namespace ost
{
// Which SIMD instruction sets really execute here, found once per process
// by running one instruction of each set under a SIGILL guard. Read-only
// after creation; any thread may read it.
struct instruction_sets
{
    // Runs the probe; AVX and AVX2 are probed only when os_saves_avx.
    explicit instruction_sets(bool os_saves_avx);

    // The process-wide record, probed at the first call.
    static const instruction_sets& get();

    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool avx2 = false;
    alignas(32) std::int32_t scratch[8] = {};
};

namespace detail
{
// Test seam: while set, instruction_sets::get() answers as a machine
// without AVX and AVX2 (the other flags stay as probed).
void force_no_avx2(bool forced);

// Runs function under the probe's SIGILL guard; false when SIGILL was
// raised inside it. Not thread-safe: one guarded run at a time.
bool run_sigill_guarded(const std::function<void()>& function);
}
}
