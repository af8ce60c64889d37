// Builds the new names of 10,000 files with the largest recipes a preset file
// may hold (as many blocks and replacements, and as long texts, as the limits
// allow), as the name table and the rename click build them, and times the
// rename click's check of all names. A case that has not ended after its time
// budget is cut short and its full time projected from the names built.
//
//   usual:     a text, the original name and the extension, one replacement
//   plain:     every block a text of the longest length, no replacement matches
//   deleting:  the original name, then texts that the first replacement deletes
//              whole, so the names stay valid however long their texts are
//   near miss: texts of one character, replacements of the longest length that
//              match all but their last character everywhere
//
// Usage: bench_name_building [files] [seconds per case]

// Local
#include "renaming/filenames_list_model.h"
#include "renaming/rename_batch.h"

// Qt
#include <QCoreApplication>
#include <QStandardItemModel>

// STL
#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
using clock_type = std::chrono::steady_clock;
using block = presets_model::filename_block_type;
using replacement = presets_model::replacement_block_type;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

presets_model::preset_type usual()
{
    presets_model::preset_type recipe;
    recipe.blocks << block(presets_model::text, QStringLiteral("IMG_")) << block(presets_model::original_name, 1)
                  << block(presets_model::file_extension, 3);
    recipe.replacements << replacement(QStringLiteral(" "), QStringLiteral("_"));
    return recipe;
}

presets_model::preset_type plain()
{
    presets_model::preset_type recipe;
    for (int i = 0; i < presets_model::max_blocks - 1; ++i)
        recipe.blocks << block(presets_model::text, QString(presets_model::max_text_length, QLatin1Char('x')));
    recipe.blocks << block(presets_model::file_extension, 1);
    for (int i = 0; i < presets_model::max_blocks; ++i)
        recipe.replacements << replacement(QString(presets_model::max_text_length, QLatin1Char('a')),
                                           QString(presets_model::max_text_length, QLatin1Char('b')));
    return recipe;
}

presets_model::preset_type deleting()
{
    presets_model::preset_type recipe;
    recipe.blocks << block(presets_model::original_name, 1);
    for (int i = 0; i < presets_model::max_blocks - 2; ++i)
        recipe.blocks << block(presets_model::text, QString(presets_model::max_text_length, QLatin1Char('x')));
    recipe.blocks << block(presets_model::file_extension, 1);
    recipe.replacements << replacement(QStringLiteral("x"), QString());
    for (int i = 1; i < presets_model::max_blocks; ++i)
        recipe.replacements << replacement(QString(presets_model::max_text_length, QLatin1Char('a')), QString());
    return recipe;
}

presets_model::preset_type near_miss()
{
    presets_model::preset_type recipe;
    for (int i = 0; i < presets_model::max_blocks - 1; ++i)
        recipe.blocks << block(presets_model::text, QStringLiteral("x"));
    recipe.blocks << block(presets_model::file_extension, 1);
    for (int i = 0; i < presets_model::max_blocks; ++i)
        recipe.replacements << replacement(
            QString(presets_model::max_text_length - 1, QLatin1Char('x')) + QChar(u'0' + i % 10), QStringLiteral("y"));
    return recipe;
}

// Calls build(row) for rows 0, 1, ... until count rows or the budget; prints
// the time per row and the time for count rows.
void time_rows(const char* what, int count, double budget, const std::function<void(int)>& build)
{
    const auto start = clock_type::now();
    int done = 0;
    while (done < count && (done == 0 || seconds_since(start) < budget))
        build(done++);
    const double seconds = seconds_since(start);
    std::printf("  %-34s %8.3f ms a file, %9.3f s for %d files%s\n", what, 1000.0 * seconds / done,
                seconds / done * count, count, done < count ? " (projected)" : "");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("TalvaneBench"));
    presets_model::register_metatypes();
    qInstallMessageHandler(quiet);

    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const double budget = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 10.0;
    std::printf("limits: %d blocks and replacements, %d characters a text\n", presets_model::max_blocks,
                presets_model::max_text_length);

    QStandardItemModel paths;
    for (int i = 0; i < count; ++i)
        paths.appendRow(new QStandardItem(QStringLiteral("/photos/DSC%1.JPG").arg(i, 5, 10, QLatin1Char('0'))));
    filenames_list_model names(&paths);

    const std::pair<const char*, presets_model::preset_type> cases[] = {
        {"usual (for comparison)", usual()}, {"plain", plain()}, {"deleting", deleting()}, {"near miss", near_miss()}};
    for (const auto& [label, recipe] : cases) {
        const auto set_start = clock_type::now();
        names.set_preset(recipe);
        const double set_seconds = seconds_since(set_start);
        const QString first = names.data(names.index(0, 1)).toString();
        std::printf("%s: recipe taken in %.3f ms, first name %d characters, %s\n", label, 1000.0 * set_seconds,
                    int(first.size()),
                    rename_batch::new_name_problem(names.data(names.index(0, 0), Qt::UserRole).toString(), first,
                                                   names.data(names.index(0, 1), Qt::UserRole).toString())
                            .isEmpty()
                        ? "valid"
                        : "refused");
        time_rows("new name (table cell)", count, budget, [&names](int row) { names.data(names.index(row, 1)); });
        // What the rename click asks for each row before it can refuse or start.
        time_rows("rename click check", count, budget, [&names](int row) {
            const QString old_path = names.data(names.index(row, 0), Qt::UserRole).toString();
            const QString new_path = names.data(names.index(row, 1), Qt::UserRole).toString();
            const QString new_name = names.data(names.index(row, 1), Qt::DisplayRole).toString();
            rename_batch::new_name_problem(old_path, new_name, new_path);
        });
    }
    return 0;
}
