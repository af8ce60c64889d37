/*
 * Fills one record of processor features. The constructor reads cpuid leaves 0, 1, 7, 0x80000000
 * and 0x80000001, plus XCR0 through xgetbv, into the record's bool flags. Each leaf is read only
 * when the processor reports it, so flags of a missing leaf stay false. process() hands out a
 * single shared record built on first use, and report() prints that record's flags in groups to
 * standard output.
 */
#include "ost/core/cpu_features.h"

// STL
#include <cstring>
#include <iomanip>
#include <iostream>

// Compiler
#include <cpuid.h>

namespace ost
{
namespace
{
// Bit index of value as a bool, counting from 0 at the lowest bit.
bool bit(std::uint32_t value, int index)
{
    return (value >> index) & 1u;
}

// Prints four spaces, the name left-aligned in 12 columns, then "= Yes" or "= No". std::right puts
// the alignment back for later output to std::cout.
void feature_line(const char* name, bool present)
{
    std::cout << "    " << std::left << std::setw(12) << name << std::right << "= " << (present ? "Yes" : "No")
              << std::endl;
}
}

// Runs cpuid for leaf with subleaf fixed at 0 and stores EAX, EBX, ECX, EDX in registers[0] to
// registers[3], in that order.
void cpu_features::query_cpuid(int leaf, std::uint32_t registers[4])
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(static_cast<unsigned int>(leaf), 0, eax, ebx, ecx, edx);
    registers[0] = eax;
    registers[1] = ebx;
    registers[2] = ecx;
    registers[3] = edx;
}

// xgetbv takes the register index in ECX and returns the high half in EDX and the low half in EAX.
// They are joined as high:low.
std::uint64_t cpu_features::read_xcr(int index)
{
    std::uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(static_cast<std::uint32_t>(index)));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool cpu_features::os_is_64bit()
{
    return true;
}

bool cpu_features::os_saves_avx() const
{
    return os_avx;
}

bool cpu_features::os_saves_avx512() const
{
    return os_avx512;
}

// The vendor text is the 12 bytes of leaf 0 in register order EBX, EDX, ECX, hence registers[1],
// [3], [2]. It has no terminator, so the string is built with an explicit length of 12.
std::string cpu_features::vendor_text()
{
    std::uint32_t registers[4];
    query_cpuid(0, registers);
    char text[12];
    std::memcpy(text, &registers[1], 4);
    std::memcpy(text + 4, &registers[3], 4);
    std::memcpy(text + 8, &registers[2], 4);
    return std::string(text, 12);
}

cpu_features::cpu_features()
{
    std::uint32_t info[4];
    query_cpuid(0, info);
    // EAX of leaf 0 is the highest standard leaf, which gates the reads of leaves 1 and 7 below.
    const std::uint32_t highest = info[0];
    // EAX of leaf 0x80000000 is the highest extended leaf, which gates the read of leaf
    // 0x80000001.
    query_cpuid(static_cast<int>(0x80000000u), info);
    const std::uint32_t highest_extended = info[0];

    const std::string vendor = vendor_text();
    amd = vendor == "AuthenticAMD";
    intel = vendor == "GenuineIntel";
    x64_os = os_is_64bit();

    if (highest > 0) {
        query_cpuid(1, info);
        const std::uint32_t ecx = info[2], edx = info[3];
        mmx = bit(edx, 23);
        sse = bit(edx, 25);
        sse2 = bit(edx, 26);
        sse3 = bit(ecx, 0);
        ssse3 = bit(ecx, 9);
        sse41 = bit(ecx, 19);
        sse42 = bit(ecx, 20);
        aes = bit(ecx, 25);
        avx = bit(ecx, 28);
        fma3 = bit(ecx, 12);
        rdrand = bit(ecx, 30);
        // xgetbv exists only when the OS enabled XSAVE (OSXSAVE).
        if (bit(ecx, 27) && bit(ecx, 28)) {
            const std::uint64_t xcr0 = read_xcr(0);
            // os_avx needs bits 1 and 2 of XCR0 both set. os_avx512 also needs bits 5, 6 and 7
            // (0xe6 = 0x06 | 0xe0), and is never true without os_avx.
            os_avx = (xcr0 & 0x6) == 0x6;
            os_avx512 = os_avx && (xcr0 & 0xe6) == 0xe6;
        }
    }
    // Leaf 7 exists only when the highest standard leaf is at least 7.
    if (highest > 6) {
        query_cpuid(7, info);
        const std::uint32_t ebx = info[1], ecx = info[2];
        avx2 = bit(ebx, 5);
        bmi1 = bit(ebx, 3);
        bmi2 = bit(ebx, 8);
        adx = bit(ebx, 19);
        mpx = bit(ebx, 14);
        sha = bit(ebx, 29);
        prefetchwt1 = bit(ecx, 0);
        avx512_f = bit(ebx, 16);
        avx512_cd = bit(ebx, 28);
        avx512_pf = bit(ebx, 26);
        avx512_er = bit(ebx, 27);
        avx512_vl = bit(ebx, 31);
        avx512_bw = bit(ebx, 30);
        avx512_dq = bit(ebx, 17);
        avx512_ifma = bit(ebx, 21);
        avx512_vbmi = bit(ecx, 1);
    }
    // Extended leaf 0x80000001 is read only when the highest extended leaf lies above 0x80000000.
    if (highest_extended > 0x80000000u) {
        query_cpuid(static_cast<int>(0x80000001u), info);
        const std::uint32_t ecx = info[2], edx = info[3];
        x64 = bit(edx, 29);
        abm = bit(ecx, 5);
        sse4a = bit(ecx, 6);
        fma4 = bit(ecx, 16);
        xop = bit(ecx, 11);
    }
}

// The static is constructed once, on the first call; C++ static initialisation runs the
// constructor once even when threads race. Every call returns that same object.
const cpu_features& cpu_features::process()
{
    static const cpu_features features;
    return features;
}

void cpu_features::report_process()
{
    process().report();
}

void cpu_features::report() const
{
    std::cout << "CPU Vendor:" << std::endl;
    feature_line("AMD", amd);
    feature_line("Intel", intel);
    std::cout << std::endl;

    std::cout << "OS Features:" << std::endl;
    feature_line("64-bit", x64_os);
    feature_line("OS AVX", os_avx);
    feature_line("OS AVX512", os_avx512);
    std::cout << std::endl;

    std::cout << "Hardware Features:" << std::endl;
    feature_line("MMX", mmx);
    feature_line("x64", x64);
    feature_line("ABM", abm);
    feature_line("RDRAND", rdrand);
    feature_line("BMI1", bmi1);
    feature_line("BMI2", bmi2);
    feature_line("ADX", adx);
    feature_line("MPX", mpx);
    feature_line("PREFETCHWT1", prefetchwt1);
    std::cout << std::endl;

    std::cout << "SIMD: 128-bit" << std::endl;
    feature_line("SSE", sse);
    feature_line("SSE2", sse2);
    feature_line("SSE3", sse3);
    feature_line("SSSE3", ssse3);
    feature_line("SSE4a", sse4a);
    feature_line("SSE4.1", sse41);
    feature_line("SSE4.2", sse42);
    feature_line("AES-NI", aes);
    feature_line("SHA", sha);
    std::cout << std::endl;

    std::cout << "SIMD: 256-bit" << std::endl;
    feature_line("AVX", avx);
    feature_line("XOP", xop);
    feature_line("FMA3", fma3);
    feature_line("FMA4", fma4);
    feature_line("AVX2", avx2);
    std::cout << std::endl;

    std::cout << "SIMD: 512-bit" << std::endl;
    feature_line("AVX512-F", avx512_f);
    feature_line("AVX512-CD", avx512_cd);
    feature_line("AVX512-PF", avx512_pf);
    feature_line("AVX512-ER", avx512_er);
    feature_line("AVX512-VL", avx512_vl);
    feature_line("AVX512-BW", avx512_bw);
    feature_line("AVX512-DQ", avx512_dq);
    feature_line("AVX512-IFMA", avx512_ifma);
    feature_line("AVX512-VBMI", avx512_vbmi);
    std::cout << std::endl;

    // Each summary line requires both the hardware bit and the matching OS flag from XCR0.
    std::cout << "Summary:" << std::endl;
    std::cout << "    Safe to use AVX:     " << (avx && os_avx ? "Yes" : "No") << std::endl;
    std::cout << "    Safe to use AVX512:  " << (avx512_f && os_avx512 ? "Yes" : "No") << std::endl;
    std::cout << std::endl;
}
}
