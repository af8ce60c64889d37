// Saving many small PNG files (64x48, no metadata) into one folder, with
// image_unified::save: an export of N new files, and a save over each of N
// existing files. Prints the total time and the time per save for each N, and
// how the cost per save grows from one N to the next: near 1.0 while a save's
// cost does not depend on how many files the folder holds. In an export, the
// cost per save of its last tenth against its first (the folder then holds
// ten times as many files) says the same with less noise from other work's
// syncs; in a re-save the folder holds N files throughout.
//
// bench_save_export [--export=1000,10000] [--resave=1000] [--large-resave]
//                   [--skip-export] [--skip-resave] [--dir=PARENT]

// Local
#include "ost/image/image_unified.h"

// Qt
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// STL
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using clock_type = std::chrono::steady_clock;

constexpr int width = 64;
constexpr int height = 48;

struct run
{
    int count = 0;
    double seconds = 0;
    double first_tenth = 0; // seconds of its first count / 10 saves
    double last_tenth = 0;
    double per_save() const { return seconds / count; }
};

QString file_name(int index)
{
    return QStringLiteral("IMG_%1.png").arg(index, 5, 10, QLatin1Char('0'));
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Saves image as each of count files of folder, timed into timed; false at
// the first save that fails.
bool save_all(const ost::image_unified<ost::image_crossbreed>& image, const QString& folder, int count, run& timed)
{
    const int tenth = std::max(1, count / 10);
    const auto start = clock_type::now();
    auto last_tenth_start = start;
    for (int i = 0; i < count; ++i) {
        if (i == count - tenth)
            last_tenth_start = clock_type::now();
        const QString path = folder + QLatin1Char('/') + file_name(i);
        if (!image.save(path, QStringLiteral("PNG"), -1, 0, false, false, true)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
            return false;
        }
        if (i == tenth - 1)
            timed.first_tenth = seconds_since(start);
    }
    timed.last_tenth = seconds_since(last_tenth_start);
    timed.seconds = seconds_since(start);
    timed.count = count;
    return true;
}

// Each count in a fresh folder under root, removed afterwards; existing: first
// makes the files untimed, then times the saves over them. An empty list on failure.
std::vector<run> measure(const ost::image_unified<ost::image_crossbreed>& image, const QString& root,
                         const std::vector<int>& counts, bool existing)
{
    std::vector<run> runs;
    for (const int count : counts) {
        const QString folder =
            root + (existing ? QStringLiteral("/resave_%1") : QStringLiteral("/export_%1")).arg(count);
        if (!QDir().mkpath(folder))
            return {};
        run timed;
        if (existing && !save_all(image, folder, count, timed))
            return {};
        if (!save_all(image, folder, count, timed))
            return {};
        runs.push_back(timed);
        if (!QDir(folder).removeRecursively())
            std::fprintf(stderr, "cannot remove %s\n", qPrintable(folder));
    }
    return runs;
}

void print(const char* title, const std::vector<run>& runs)
{
    std::printf("%s\n", title);
    for (const run& measured : runs) {
        std::printf("  N = %6d: %8.3f s total, %8.1f us per save\n", measured.count, measured.seconds,
                    measured.per_save() * 1e6);
        std::printf("              first tenth %8.1f us per save, last tenth %8.1f us per save: %.2fx\n",
                    measured.first_tenth / std::max(1, measured.count / 10) * 1e6,
                    measured.last_tenth / std::max(1, measured.count / 10) * 1e6,
                    measured.last_tenth / measured.first_tenth);
    }
    for (size_t i = 1; i < runs.size(); ++i)
        std::printf("  per-save cost, N = %d against N = %d: %.2fx (1.0: no growth; %.1fx: grows with N)\n",
                    runs[i].count, runs[i - 1].count, runs[i].per_save() / runs[i - 1].per_save(),
                    double(runs[i].count) / runs[i - 1].count);
}

// "1000,10000" as counts; false for anything but positive whole numbers.
bool parse_counts(const QString& text, std::vector<int>& counts)
{
    counts.clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int count = part.trimmed().toInt(&ok);
        if (!ok || count <= 0)
            return false;
        counts.push_back(count);
    }
    return !counts.empty();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times image_unified::save of many small PNG files into one folder."));
    parser.addHelpOption();
    const QCommandLineOption export_option(QStringLiteral("export"),
                                           QStringLiteral("Counts of new files to save, comma-separated."),
                                           QStringLiteral("counts"), QStringLiteral("1000,10000"));
    const QCommandLineOption resave_option(QStringLiteral("resave"),
                                           QStringLiteral("Counts of existing files to save over, comma-separated."),
                                           QStringLiteral("counts"), QStringLiteral("1000"));
    const QCommandLineOption large_option(QStringLiteral("large-resave"),
                                          QStringLiteral("Saves over 1000, then 10000 existing files."));
    const QCommandLineOption skip_export_option(QStringLiteral("skip-export"), QStringLiteral("No export run."));
    const QCommandLineOption skip_resave_option(QStringLiteral("skip-resave"), QStringLiteral("No re-save run."));
    const QCommandLineOption dir_option(QStringLiteral("dir"),
                                        QStringLiteral("Folder to make the temporary folder in (its file system "
                                                       "sets the cost of each save's syncs)."),
                                        QStringLiteral("folder"), QDir::tempPath());
    parser.addOptions({export_option, resave_option, large_option, skip_export_option, skip_resave_option, dir_option});
    parser.process(application);

    std::vector<int> export_counts;
    std::vector<int> resave_counts;
    if (!parse_counts(parser.value(export_option), export_counts) ||
        !parse_counts(parser.isSet(large_option) ? QStringLiteral("1000,10000") : parser.value(resave_option),
                      resave_counts)) {
        std::fprintf(stderr, "counts must be positive whole numbers, comma-separated\n");
        return 2;
    }

    QImage pixels(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(pixels.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | quint32(x * 4) << 16 | quint32(y * 5) << 8 | quint32((x ^ y) & 0xff);
    }
    const ost::image_unified<ost::image_crossbreed> image = ost::to_crossbreed(pixels);

    QTemporaryDir root(QDir(parser.value(dir_option)).filePath(QStringLiteral("bench_save_export-XXXXXX")));
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", qPrintable(parser.value(dir_option)));
        return 1;
    }
    std::printf("folder: %s\nimage: %dx%d PNG, no metadata\n", qPrintable(root.path()), width, height);
    // Warm-up: the PNG writer's plugin, the first file's allocations.
    if (measure(image, root.path(), {10}, false).empty())
        return 1;

    if (!parser.isSet(skip_export_option)) {
        const std::vector<run> runs = measure(image, root.path(), export_counts, false);
        if (runs.empty())
            return 1;
        print("export: save N new files into an empty folder", runs);
    }
    if (!parser.isSet(skip_resave_option)) {
        const std::vector<run> runs = measure(image, root.path(), resave_counts, true);
        if (runs.empty())
            return 1;
        print("re-save: save over each of N existing files of a folder", runs);
    }
    return 0;
}
