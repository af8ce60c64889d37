// The instruction-set probe, its SIGILL guard and no-AVX2 seam, the
// processor feature record and the vector printers.

// Local
#include "ost/core/cpu_features.h"
#include "ost/core/instruction_sets.h"
#include "ost/core/simd_text.h"

// Qt
#include <QtTest>

// STL
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>

namespace
{
// Swaps std::cout's buffer for a string buffer on construction and puts the old one back on
// destruction, so anything printed while an instance lives can be read back with text(); instances
// must nest, each restoring the buffer that was current when it was made.
class stdout_capture
{
public:
    // The buffer member is declared before previous, so it is already constructed when this
    // initializer hands its rdbuf() to std::cout.
    stdout_capture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    // Without this restore std::cout would keep writing into a destroyed buffer once the capture
    // goes out of scope.
    ~stdout_capture() { std::cout.rdbuf(previous); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};
}

class tst_instruction_sets : public QObject
{
    Q_OBJECT

private slots:
    void probe_agrees_with_cpuid();
    void probe_without_os_avx_skips_avx();
    void forced_no_avx2_seam();
    void sigill_guard_survives_repeated_faults();
    void getter_probes_once();
    void feature_report_layout();
    void vector_text_data();
    void vector_text();
    void vector_text_256();
};

void tst_instruction_sets::probe_agrees_with_cpuid()
{
    const ost::cpu_features& features = ost::cpu_features::process();
    stdout_capture output;
    // Passing the OS flag means the AVX and AVX2 probes only run when the OS saves the wider
    // registers, so the expected values below require both conditions.
    const ost::instruction_sets probed(features.os_saves_avx());
    QVERIFY(probed.sse && probed.sse2); // every x86-64 processor
    QCOMPARE(probed.sse3, features.sse3);
    QCOMPARE(probed.ssse3, features.ssse3);
    QCOMPARE(probed.sse41, features.sse41);
    QCOMPARE(probed.sse42, features.sse42);
    QCOMPARE(probed.avx, features.avx && features.os_saves_avx());
    QCOMPARE(probed.avx2, features.avx2 && features.os_saves_avx());
    // A set the processor lacks faults inside its own probe and says so.
    const int missing = int(!features.sse3) + int(!features.ssse3) + int(!features.sse41) + int(!features.sse42) +
        int(features.os_saves_avx() && !features.avx) + int(features.os_saves_avx() && !features.avx2);
    // Each probe of an absent set prints one SIGNAL 4 line, 4 being SIGILL's number on Linux. For
    // example, a processor lacking SSE4.2 and AVX2 whose OS saves AVX gives missing = 2 and two
    // lines; if the OS does not save AVX, the AVX terms drop out because those probes never run.
    QCOMPARE(int(QString::fromStdString(output.text()).count("SIGNAL 4\n")), missing);
}

void tst_instruction_sets::probe_without_os_avx_skips_avx()
{
    stdout_capture output;
    // False tells the probe the OS does not save AVX state, so both AVX flags must stay off while
    // the SSE sets are still probed.
    const ost::instruction_sets probed(false);
    QVERIFY(!probed.avx);
    QVERIFY(!probed.avx2);
    QVERIFY(probed.sse2);
    // Silence is only required when SSE4.2 is present, since the SSE probes still run here and any
    // missing SSE set would print a SIGNAL line.
    if (ost::cpu_features::process().sse42)
        QCOMPARE(output.text(), std::string());
}

void tst_instruction_sets::forced_no_avx2_seam()
{
    // The real set is taken before forcing, so the later address check shows that forcing did not
    // replace the cached object.
    const ost::instruction_sets& real = ost::instruction_sets::get();
    ost::detail::force_no_avx2(true);
    const ost::instruction_sets& forced = ost::instruction_sets::get();
    ost::detail::force_no_avx2(false);
    // forced is read after the seam is switched off, so the forced object has to outlive the
    // reset.
    QVERIFY(!forced.avx2);
    QVERIFY(!forced.avx);
    QCOMPARE(forced.sse2, real.sse2);
    QCOMPARE(forced.sse42, real.sse42);
    QCOMPARE(&ost::instruction_sets::get(), &real);
}

void tst_instruction_sets::sigill_guard_survives_repeated_faults()
{
    struct sigaction before;
    // Saves the SIGILL disposition so the check at the end can show the guard restores it.
    sigaction(SIGILL, nullptr, &before);
    stdout_capture output;
    // Real illegal instructions, twice: the second would kill the process
    // if the first jump had left SIGILL blocked.
    QVERIFY(!ost::detail::run_sigill_guarded([] { asm volatile("ud2"); }));
    QVERIFY(!ost::detail::run_sigill_guarded([] { asm volatile("ud2"); }));
    // A body that does not fault returns true and prints nothing, which is why exactly two lines
    // are expected.
    QVERIFY(ost::detail::run_sigill_guarded([] {}));
    QCOMPARE(output.text(), std::string("SIGNAL 4\nSIGNAL 4\n"));
    // The previous handler is back in place.
    struct sigaction current;
    sigaction(SIGILL, nullptr, &current);
    QVERIFY(current.sa_handler == before.sa_handler);
}

void tst_instruction_sets::getter_probes_once()
{
    const ost::instruction_sets* first = &ost::instruction_sets::get();
    // Capture starts after the first call, which may have run the probes and printed; a second
    // call must reuse the same object silently.
    stdout_capture output;
    const ost::instruction_sets* second = &ost::instruction_sets::get();
    QCOMPARE(first, second);
    QCOMPARE(output.text(), std::string());
}

void tst_instruction_sets::feature_report_layout()
{
    stdout_capture output;
    ost::cpu_features::report_process();
    const QStringList lines = QString::fromStdString(output.text()).split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("CPU Vendor:"));
    QVERIFY(lines.value(1).startsWith("    AMD         = "));
    QVERIFY(lines.contains("    64-bit      = Yes"));
    // These lines are required whatever the hardware, while the VBMI line may read either Yes or
    // No.
    QVERIFY(lines.contains("SIMD: 512-bit"));
    QVERIFY(lines.contains(QStringLiteral("    SSE2        = Yes")));
    QVERIFY(lines.contains(QStringLiteral("    AVX512-VBMI = Yes")) || lines.contains("    AVX512-VBMI = No"));
    const bool safe_avx = ost::cpu_features::process().avx && ost::cpu_features::process().os_saves_avx();
    QVERIFY(lines.contains(QString("    Safe to use AVX:     ") + (safe_avx ? "Yes" : "No")));
    // The CPUID vendor identification string is always 12 characters.
    QCOMPARE(ost::cpu_features::vendor_text().size(), std::size_t(12));
    QCOMPARE(ost::cpu_features::process().intel, ost::cpu_features::vendor_text() == "GenuineIntel");
}

void tst_instruction_sets::vector_text_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("text");
    // Each 32-bit lane prints as the hex of its bytes in memory order, then as an unsigned
    // decimal: 1 is stored as 01 00 00 00 and shows as 0x01000000, 0x12345678 shows as 0x78563412
    // and 305419896, and -1 shows as 0xFFFFFFFF and 4294967295.
    QTest::newRow("1 2 3 4") << 1 << 2 << 3 << 4 << "0x01000000,0x02000000,0x03000000,0x04000000 1,2,3,4";
    QTest::newRow("bytes in memory order")
        << 0x12345678 << 0 << 0 << -1 << "0x78563412,0x00000000,0x00000000,0xFFFFFFFF 305419896,0,0,4294967295";
}

void tst_instruction_sets::vector_text()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, d);
    QFETCH(QString, text);
    // _mm_setr_epi32 puts a in the lowest lane, so the lanes print in the order a, b, c, d.
    const __m128i vector = _mm_setr_epi32(a, b, c, d);
    QCOMPARE(QString::fromStdString(ost::simd_text(vector)), text);
    // The labelled form adds the label, a colon and a space in front and one space after.
    QCOMPARE(QString::fromStdString(ost::simd_labelled_text("v", vector)), "v: " + text + " ");
    stdout_capture output;
    ost::simd_print(vector);
    QCOMPARE(QString::fromStdString(output.text()), text + "\n");
}

void tst_instruction_sets::vector_text_256()
{
    alignas(32) const int zeros[8] = {};
    __m256i vector;
    // memcpy fills the 256-bit vector from plain ints without calling any AVX intrinsic; all eight
    // lanes must then print as zero.
    std::memcpy(&vector, zeros, sizeof vector);
    QCOMPARE(ost::simd_text(vector),
             std::string("0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,0x00000000,"
                         "0x00000000,0x00000000 0,0,0,0,0,0,0,0"));
}

QTEST_GUILESS_MAIN(tst_instruction_sets)
#include "tst_instruction_sets.moc"
