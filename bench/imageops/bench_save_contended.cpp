// Many threads saving one photo at once with image_unified::save (a small
// PNG, 64x48 unless --size says otherwise, no metadata): each save waits its
// turn for the photo's lock. Prints the saves made and refused, the wall time
// per successful save (the run's time over its saves: what the hand-over from
// one save to the next costs), the median and longest time a save took from
// its call to its return, and the context switches per save.
//
// bench_save_contended [--threads=15] [--saves=20] [--size=64x48] [--dir=PARENT]

// Local
#include "ost/image/image_unified.h"

// Qt
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

// STL
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// POSIX
#include <sys/resource.h>

namespace
{
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    // Elapsed time on the steady clock, which wall-clock changes do not move.
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

long context_switches()
{
    // Zero-initialised with the result ignored, so a failing getrusage reads as 0 switches.
    struct rusage usage = {};
    (void)::getrusage(RUSAGE_SELF, &usage);
    // Sums voluntary and involuntary switches across all threads of the process, including the
    // main thread while it waits in join.
    return usage.ru_nvcsw + usage.ru_nivcsw;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Discards every Qt message, so warnings from refused or failing saves leave the printed
    // results alone.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times many threads saving one photo at once."));
    parser.addHelpOption();
    const QCommandLineOption threads_option(QStringLiteral("threads"), QStringLiteral("Saving threads."),
                                            QStringLiteral("count"), QStringLiteral("15"));
    const QCommandLineOption saves_option(QStringLiteral("saves"), QStringLiteral("Saves per thread."),
                                          QStringLiteral("count"), QStringLiteral("20"));
    const QCommandLineOption dir_option(QStringLiteral("dir"),
                                        QStringLiteral("Folder to work in (default: /dev/shm, else the temporary one)."),
                                        QStringLiteral("parent"));
    const QCommandLineOption size_option(QStringLiteral("size"), QStringLiteral("The photo's size, WxH."),
                                         QStringLiteral("size"), QStringLiteral("64x48"));
    parser.addOptions({threads_option, saves_option, size_option, dir_option});
    parser.process(application);
    // toInt gives 0 for text that is not a number; the max clamps that and negatives to 1.
    const int thread_count = std::max(1, parser.value(threads_option).toInt());
    const int saves_per_thread = std::max(1, parser.value(saves_option).toInt());
    QString parent = parser.value(dir_option);
    if (parent.isEmpty())
        parent = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // QTemporaryDir replaces the XXXXXX with a unique name and removes the folder and its contents
    // when dir leaves scope at the end of main.
    QTemporaryDir dir(parent + QStringLiteral("/bench_save_contended-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(parent));
        return 1;
    }
    const QString photo = dir.filePath(QStringLiteral("photo.png"));

    // "64x48" splits into two parts. Text with any other number of parts, such as "64x48x2", gives
    // 0 and is rejected below, as is a part that is not a positive number.
    const QStringList size = parser.value(size_option).split(QLatin1Char('x'));
    const int width = size.size() == 2 ? size[0].toInt() : 0;
    const int height = size.size() == 2 ? size[1].toInt() : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "--size wants WxH\n");
        return 1;
    }
    QImage pixels(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            row[x] = 0xff000000u | quint32(x & 0xff) << 16 | quint32(y & 0xff) << 8 | quint32((x ^ y) & 0xff);
    }
    const ost::image_unified<ost::image_crossbreed> image = ost::to_crossbreed(pixels);
    // Creates the file first with the same arguments the threads use, so every timed save writes
    // over an existing file.
    if (!image.save(photo, QStringLiteral("PNG"), -1, 0, false, false, true)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(photo));
        return 1;
    }

    // The counters are atomic because every thread increments them. The durations vector is shared
    // too, so it is only touched under durations_mutex.
    std::atomic<int> saved{0};
    std::atomic<int> refused{0};
    std::mutex durations_mutex;
    std::vector<double> durations;
    const long switches_before = context_switches();
    const auto start = clock_type::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        // Captures by reference: every thread saves the same image to the same path, which is the
        // contention being timed.
        threads.emplace_back([&] {
            for (int i = 0; i < saves_per_thread; ++i) {
                const auto called = clock_type::now();
                const bool ok = image.save(photo, QStringLiteral("PNG"), -1, 0, false, false, true);
                // Taken before the mutex is locked, so a save's duration never includes waiting
                // for durations_mutex.
                const double took = seconds_since(called);
                (ok ? saved : refused)++;
                std::lock_guard<std::mutex> lock(durations_mutex);
                durations.push_back(took);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Spans thread creation through the last join, so the start-up of the threads is part of the
    // total.
    const double total = seconds_since(start);
    const long switches = context_switches() - switches_before;
    std::sort(durations.begin(), durations.end());
    // The upper of the two middle values when the count is even: 15 * 20 = 300 durations gives
    // index 150.
    const double median = durations.empty() ? 0 : durations[durations.size() / 2];
    std::printf("%d threads x %d saves of one %dx%d photo in %s\n", thread_count, saves_per_thread, width, height,
                qPrintable(parent));
    std::printf("  saved %d, refused %d in %.3f s\n", saved.load(), refused.load(), total);
    // Example: 0.6 s for 300 successful saves gives 2.00 ms. Zero successful saves print 0 instead
    // of dividing by zero.
    std::printf("  wall time per successful save: %.2f ms\n", saved ? total / saved * 1e3 : 0.0);
    std::printf("  time of a save, call to return: median %.1f ms, longest %.1f ms\n", median * 1e3,
                durations.empty() ? 0.0 : durations.back() * 1e3);
    // Divides by every attempt, saved or refused. The max guards the division against zero.
    std::printf("  context switches per save: %.1f\n", double(switches) / std::max(1, saved + refused));
    // Returns 2 when any save was refused, which differs from the 1 returned by setup failures.
    return refused == 0 ? 0 : 2;
}
