// Plans and runs a rename of 10,000 empty files in one folder, then undoes it,
// against a plain loop of rename(2) calls over the same files (the floor).

// Local
#include "renaming/filenames_list_model.h"
#include "renaming/rename_batch.h"

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

// STL
#include <chrono>
#include <functional>
#include <cstdio>

// POSIX
#include <stdio.h>

namespace
{
using clock_type = std::chrono::steady_clock;

// Returns the seconds since start on the steady clock as a double, so times far under a second
// keep their fraction.
double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Installed as the message handler, it drops every Qt message, so warnings cannot mix into the
// printed figures.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("TalvaneBench"));
    presets_model::register_metatypes();
    qInstallMessageHandler(quiet);

    // The first argument gives the number of files, 10,000 when it is absent.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStandardItemModel paths;
    for (int i = 0; i < count; ++i) {
        // Five zero-padded digits give DSC00000.JPG upward; past 99,999 the numbers grow wider but
        // stay distinct.
        const QString path = dir.path() + QStringLiteral("/DSC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        // Opening for writing creates the empty file; the QFile closes it when it leaves scope at
        // the end of the iteration.
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        paths.appendRow(new QStandardItem(path));
    }

    filenames_list_model names(&paths);
    // A text, a number block and an extension block, with an empty name and no replacements; the
    // same recipe goes to the table and to start.
    const presets_model::preset_type recipe{
        QString(),
        {presets_model::filename_block_type(presets_model::text, QStringLiteral("IMG_")),
         presets_model::filename_block_type(
             presets_model::number, QVariant::fromValue(presets_model::number_block_type(QStringLiteral("00001"), 1))),
         presets_model::filename_block_type(presets_model::file_extension, 3)},
        {}};
    names.set_preset(recipe);

    // Talvane: plan (name building and checks) and run, then undo.
    rename_batch batch;
    std::function<void()> job;
    // The work that start would hand to the background is only stored here, so the plan time stops
    // at start's return and the run is timed apart, on this thread.
    batch.start_background = [&job](const std::function<void()>& run) { job = run; };
    auto start = clock_type::now();
    if (!batch.start(names, recipe))
        return 1;
    const double plan_seconds = seconds_since(start);
    start = clock_type::now();
    job();
    // Delivers the events queued while the job ran, so is_running and undo_list are read after
    // them.
    QCoreApplication::processEvents();
    const double run_only_seconds = seconds_since(start);
    const double run_seconds = plan_seconds + run_only_seconds;
    // Every file must appear in the undo list, or the times below would not be those of a full
    // rename.
    if (batch.is_running() || batch.undo_list().size() != size_t(count)) {
        std::fprintf(stderr, "run did not rename every file\n");
        return 1;
    }
    start = clock_type::now();
    // Undo also puts the files back under their first names, so the bare rename loop starts from
    // the same state.
    batch.undo();
    const double undo_seconds = seconds_since(start);

    // The floor: the same renames as bare rename(2) calls, there and back.
    QList<QPair<QByteArray, QByteArray>> moves;
    // Old and new paths are read and encoded before the timer starts, so the loop below times
    // nothing but the rename calls.
    for (int row = 0; row < count; ++row)
        moves << qMakePair(QFile::encodeName(names.data(names.index(row, 0), Qt::UserRole).toString()),
                           QFile::encodeName(names.data(names.index(row, 1), Qt::UserRole).toString()));
    start = clock_type::now();
    for (const auto& move : moves)
        ::rename(move.first.constData(), move.second.constData());
    const double floor_seconds = seconds_since(start);
    start = clock_type::now();
    // Moves each file back under its first name.
    for (const auto& move : moves)
        ::rename(move.second.constData(), move.first.constData());
    const double floor_back_seconds = seconds_since(start);

    std::printf("files: %d\n", count);
    std::printf("talvane plan:       %.3f s, %.0f files/s\n", plan_seconds, count / plan_seconds);
    std::printf("talvane run:        %.3f s, %.0f files/s\n", run_only_seconds, count / run_only_seconds);
    std::printf("talvane plan + run: %.3f s, %.0f files/s\n", run_seconds, count / run_seconds);
    std::printf("talvane undo:       %.3f s, %.0f files/s\n", undo_seconds, count / undo_seconds);
    std::printf("rename(2) forward:  %.3f s, %.0f files/s\n", floor_seconds, count / floor_seconds);
    std::printf("rename(2) back:     %.3f s, %.0f files/s\n", floor_back_seconds, count / floor_back_seconds);
    // Undo is set against the backward loop because both move the files from the new names to the
    // old ones.
    std::printf("ratio plan + run / floor: %.2f\n", run_seconds / floor_seconds);
    std::printf("ratio run / floor:        %.2f\n", run_only_seconds / floor_seconds);
    std::printf("ratio undo / floor:       %.2f\n", undo_seconds / floor_back_seconds);
    return 0;
}
