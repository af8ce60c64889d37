/*
 * Declares the feature record. The constructor fills every flag, process() shares one instance
 * across the process, and report() prints it. All flags start false, so any leaf or register the
 * constructor does not read leaves its flags false.
 */
#pragma once

// STL
#include <cstdint>
#include <string>

namespace ost
{
// Processor features from cpuid and xgetbv. One process-wide record,
// created on first use, read-only afterwards.
struct cpu_features
{
    cpu_features();

    static void query_cpuid(int leaf, std::uint32_t registers[4]);
    static std::uint64_t read_xcr(int index);
    static bool os_is_64bit();
    bool os_saves_avx() const;
    bool os_saves_avx512() const;
    static std::string vendor_text();
    void report() const;
    static void report_process();
    static const cpu_features& process();

    bool amd = false;
    bool intel = false;
    bool x64_os = false;
    // Set only when cpuid leaf 1 reports bits 27 and 28, and XCR0 shows the OS saving the register
    // state.
    bool os_avx = false;
    bool os_avx512 = false;
    bool mmx = false;
    bool x64 = false;
    bool abm = false;
    bool rdrand = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool adx = false;
    bool prefetchwt1 = false;
    bool mpx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool sse4a = false;
    bool aes = false;
    bool sha = false;
    bool avx = false;
    bool xop = false;
    bool fma3 = false;
    bool fma4 = false;
    bool avx2 = false;
    bool avx512_f = false;
    bool avx512_pf = false;
    bool avx512_er = false;
    bool avx512_cd = false;
    bool avx512_vl = false;
    bool avx512_bw = false;
    bool avx512_dq = false;
    bool avx512_ifma = false;
    bool avx512_vbmi = false;
};
}
