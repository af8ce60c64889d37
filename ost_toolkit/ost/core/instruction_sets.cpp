/*
 * Detects SIMD support by execution. Each probe runs a few instructions of one set through inline
 * assembly, stores a result into the record's scratch buffer, and sets its flag only when that
 * result matches the expected value. A temporary SIGILL handler turns a faulting instruction into
 * a siglongjmp back to run_guarded, which prints the signal and returns false, so that flag stays
 * false. instruction_sets::get keeps one probed record per process. While the test switch is set,
 * it returns a copy with AVX and AVX2 cleared.
 */
#include "ost/core/instruction_sets.h"

// Local
#include "ost/core/cpu_features.h"

// STL
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>

// POSIX
#include <signal.h>
#include <setjmp.h>

namespace ost
{
namespace
{
// The probe's jump buffer. sigsetjmp saves the signal mask, so siglongjmp
// out of the handler unblocks SIGILL again for the next probe.
sigjmp_buf probe_jump;
// Written by the handler so run_guarded can print which signal ended the probe. volatile
// sig_atomic_t is the type a handler may write.
volatile sig_atomic_t caught_signal = 0;

// Never returns normally: it jumps back into run_guarded's sigsetjmp, which then returns 1. It has
// C linkage because sigaction calls it.
extern "C" void on_illegal_instruction(int signal_number)
{
    caught_signal = signal_number;
    siglongjmp(probe_jump, 1);
}

// Installs the handler for its lifetime and restores the previous one.
class sigill_guard
{
public:
    // The action is zeroed, so it has no flags and an empty extra mask; only SIGILL itself is
    // blocked while the handler runs.
    sigill_guard()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_illegal_instruction;
        sigemptyset(&action.sa_mask);
        sigaction(SIGILL, &action, &previous);
    }
    // Because the guard's destructor restores the previous handler, that handler comes back even
    // after a probe jumped out.
    ~sigill_guard() { sigaction(SIGILL, &previous, nullptr); }
    sigill_guard(const sigill_guard&) = delete;
    sigill_guard& operator=(const sigill_guard&) = delete;

private:
    struct sigaction previous;
};

// Runs function; false when it raised SIGILL. The caller holds a
// sigill_guard. The handler only jumps; the report line is written here,
// outside the signal context.
bool run_guarded(const std::function<void()>& function)
{
    caught_signal = 0;
    // sigsetjmp returns 0 when it sets up the jump. After the handler jumps, it returns 1 and
    // control lands in the failure path, skipping the rest of function.
    if (sigsetjmp(probe_jump, 1) == 0) {
        function();
        return true;
    }
    std::cout << "SIGNAL " << static_cast<int>(caught_signal) << std::endl;
    return false;
}

// Fills scratch with a nonzero sentinel before each probe, so a store that never happened cannot
// read as the expected result.
void fill_scratch(instruction_sets& record)
{
    for (std::int32_t& element : record.scratch)
        element = 0x5a5a5a5a;
}

// Reads the bytes of scratch[0] as a float; memcpy avoids reading an int32 through a float
// pointer.
float first_float(const instruction_sets& record)
{
    float value;
    std::memcpy(&value, record.scratch, sizeof value);
    return value;
}

// Each probe runs instructions of its own set only (inline assembly, so
// the compiler can neither fold them nor choose other instructions).
void probe_sse(instruction_sets& record)
{
    fill_scratch(record);
    const float one = 1.0f;
    asm volatile("movss %1, %%xmm0\n\t"
                 "shufps $0, %%xmm0, %%xmm0\n\t"
                 "movups %%xmm0, (%0)\n\t"
                 :
                 : "r"(record.scratch), "m"(one)
                 : "xmm0", "memory");
    // shufps with 0 copies lane 0 into all four lanes, so scratch[0] holds 1.0f only when the
    // store ran.
    record.sse = first_float(record) == 1.0f;
}

void probe_sse2(instruction_sets& record)
{
    fill_scratch(record);
    const int one = 1;
    asm volatile("movd %1, %%xmm0\n\t"
                 "pshufd $0, %%xmm0, %%xmm0\n\t"
                 "movdqu %%xmm0, (%0)\n\t"
                 :
                 : "r"(record.scratch), "r"(one)
                 : "xmm0", "memory");
    // movd then pshufd broadcast the integer 1, so scratch[0] reads 1 when the store ran.
    record.sse2 = record.scratch[0] == 1;
}

void probe_sse3(instruction_sets& record)
{
    fill_scratch(record);
    const float one = 1.0f;
    asm volatile("movss %1, %%xmm0\n\t"
                 "shufps $0, %%xmm0, %%xmm0\n\t"
                 "movshdup %%xmm0, %%xmm1\n\t"
                 "movups %%xmm1, (%0)\n\t"
                 :
                 : "r"(record.scratch), "m"(one)
                 : "xmm0", "xmm1", "memory");
    // Every lane holds 1.0f before movshdup, so element 0 of its result is 1.0f as well.
    record.sse3 = first_float(record) == 1.0f;
}

void probe_ssse3(instruction_sets& record)
{
    fill_scratch(record);
    const int one = 1;
    alignas(16) static const unsigned char word_zero_everywhere[16] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    asm volatile("movd %1, %%xmm0\n\t"
                 "movdqu %2, %%xmm1\n\t"
                 "pshufb %%xmm1, %%xmm0\n\t"
                 "movdqa %%xmm0, %%xmm2\n\t"
                 "phsubw %%xmm2, %%xmm0\n\t"
                 "movdqu %%xmm0, (%0)\n\t"
                 :
                 : "r"(record.scratch), "r"(one), "m"(word_zero_everywhere)
                 : "xmm0", "xmm1", "xmm2", "memory");
    // Success is judged only by scratch[0] reading 0 after pshufb and phsubw. The sentinel is
    // nonzero, so a skipped store fails the check.
    record.ssse3 = record.scratch[0] == 0;
}

void probe_sse41(instruction_sets& record)
{
    fill_scratch(record);
    const int forty_two = 42;
    int extracted = 0;
    asm volatile("movd %1, %%xmm0\n\t"
                 "pshufd $0, %%xmm0, %%xmm0\n\t"
                 "pextrd $0, %%xmm0, %0\n\t"
                 : "=r"(extracted)
                 : "r"(forty_two)
                 : "xmm0");
    // pextrd writes a register rather than scratch. The copy makes scratch[0] hold the extracted
    // value as well.
    record.scratch[0] = extracted;
    record.sse41 = extracted == 42;
}

void probe_sse42(instruction_sets& record)
{
    fill_scratch(record);
    const int two = 2;
    const int one = 1;
    asm volatile("movd %1, %%xmm0\n\t"
                 "pshufd $0, %%xmm0, %%xmm0\n\t"
                 "movd %2, %%xmm1\n\t"
                 "pshufd $0, %%xmm1, %%xmm1\n\t"
                 "pcmpgtq %%xmm1, %%xmm0\n\t"
                 "movdqu %%xmm0, (%0)\n\t"
                 :
                 : "r"(record.scratch), "r"(two), "r"(one)
                 : "xmm0", "xmm1", "memory");
    // pcmpgtq compares 64-bit lanes. 2 > 1 in both lanes, so each lane becomes all ones and
    // scratch[0] reads -1.
    record.sse42 = record.scratch[0] == -1;
}

void probe_avx(instruction_sets& record)
{
    fill_scratch(record);
    const float one = 1.0f;
    asm volatile("vbroadcastss %1, %%ymm0\n\t"
                 "vmovups %%ymm0, (%0)\n\t"
                 "vzeroupper\n\t"
                 :
                 : "r"(record.scratch), "m"(one)
                 : "xmm0", "memory");
    // vbroadcastss fills all eight floats with 1.0f. vzeroupper clears the upper halves before
    // returning to the surrounding code.
    record.avx = first_float(record) == 1.0f;
}

void probe_avx2(instruction_sets& record)
{
    fill_scratch(record);
    const int minus_one = -1;
    asm volatile("vmovd %1, %%xmm0\n\t"
                 "vpbroadcastd %%xmm0, %%ymm0\n\t"
                 "vpabsd %%ymm0, %%ymm0\n\t"
                 "vmovdqu %%ymm0, (%0)\n\t"
                 "vzeroupper\n\t"
                 :
                 : "r"(record.scratch), "r"(minus_one)
                 : "xmm0", "memory");
    // vpabsd turns -1 into 1 in every lane.
    record.avx2 = record.scratch[0] == 1;
}

// Test switch read by get(). It is atomic, so any thread may set it.
std::atomic<bool> avx2_forced_off{false};
}

instruction_sets::instruction_sets(bool os_saves_avx)
{
    // One guard stays installed for all probes of the constructor.
    sigill_guard guard;
    for (auto probe : {probe_sse, probe_sse2, probe_sse3, probe_ssse3, probe_sse41, probe_sse42})
        run_guarded([&] { probe(*this); });
    // When the OS does not save AVX state, AVX instructions fault even on a capable processor.
    // Both probes are then skipped and their flags stay false.
    if (os_saves_avx) {
        run_guarded([&] { probe_avx(*this); });
        run_guarded([&] { probe_avx2(*this); });
    }
}

const instruction_sets& instruction_sets::get()
{
    // Built at the first call from cpu_features' XCR0 result, so cpu_features::process() is
    // created first.
    static const instruction_sets probed(cpu_features::process().os_saves_avx());
    if (avx2_forced_off.load()) {
        // The copy is made once, at the first call while the switch is set. Both statics live for
        // the whole process, so references handed out earlier stay valid when the switch changes.
        static const instruction_sets without_avx = [] {
            instruction_sets copy = probed;
            copy.avx = false;
            copy.avx2 = false;
            return copy;
        }();
        return without_avx;
    }
    return probed;
}

namespace detail
{
void force_no_avx2(bool forced)
{
    avx2_forced_off.store(forced);
}

bool run_sigill_guarded(const std::function<void()>& function)
{
    // A fresh guard per call installs the handler and restores the previous one around just this
    // function.
    sigill_guard guard;
    return run_guarded(function);
}
}
}
