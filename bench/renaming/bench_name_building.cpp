// Builds the new names of 10,000 files with the largest recipes a preset file
// may hold (as many blocks and replacements, and as long texts, as the limits
// allow), as the name table and the rename click build them, and times taking
// the recipe, one table cell a file, and the rename click's check of all
// names; each click is also given as a ratio to the usual recipe's. Table
// cells that have not ended after their time budget are cut short and their
// full time projected from the names built.
//
//   usual:        a text, the original name and the extension, one replacement
//   plain:        every block a text of the longest length, no replacement
//                 matches
//   deleting:     the original name, then texts that the first replacement
//                 deletes whole, so the names stay valid however long their
//                 texts are
//   near miss:    texts of one character, replacements of the longest length
//                 that match all but their last character everywhere
//   deleted:      texts of the longest length deleted by the first
//                 replacement, between original-name blocks that give nothing;
//                 the other replacements of the longest length never match
//   deleted, near miss: the same, the other replacements matching all but
//                 their last character
//   values deleted: the original name of 200 characters in every block, each
//                 character deleted by a replacement
//   per-file state: texts that begin where each file's name leaves the near
//                 misses, so that the pass meets every text in a state of
//                 that file's own
//   comments:     user comments of 1,000 characters, of their own in every
//                 file and deleted, between texts deleted too, with
//                 replacements that all but match the texts
//   too long, dot first: a ".", then the blocks of "comments", nothing
//                 deleted and no extension block: the name is far too long,
//                 yet what is shown of it is known only at its end, as a
//                 later "." would be the last
//
// Usage: bench_name_building [files] [seconds per case]

// Local
#include "metadata/exif_cache.h"
#include "renaming/filenames_list_model.h"
#include "renaming/rename_batch.h"

// Qt
#include <QCoreApplication>
#include <QStandardItemModel>

// STL
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>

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

const QString longest_x(presets_model::max_text_length, QLatin1Char('x'));

QString numbered(int i, int width, QChar fill)
{
    return QStringLiteral("%1").arg(i, width, 10, fill);
}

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
        recipe.blocks << block(presets_model::text, longest_x);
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
        recipe.blocks << block(presets_model::text, longest_x);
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

// 127 texts of the longest length, each followed by an original-name block
// that gives nothing (the names are digits only), then the extension; the
// first replacement deletes "x".
presets_model::preset_type deleted(bool near_misses)
{
    presets_model::preset_type recipe;
    for (int i = 0; i < (presets_model::max_blocks - 1) / 2; ++i)
        recipe.blocks << block(presets_model::text, longest_x) << block(presets_model::original_name, 2);
    recipe.blocks << block(presets_model::file_extension, 1);
    recipe.replacements << replacement(QStringLiteral("x"), QString());
    for (int i = 1; i < presets_model::max_blocks; ++i) {
        // Each of its own: "x" and then a last character of its own.
        const QString search = near_misses
            ? QString(presets_model::max_text_length - 1, QLatin1Char('x')) + QChar(u'A' + i)
            : numbered(i, presets_model::max_text_length, QLatin1Char('y'));
        recipe.replacements << replacement(search, QStringLiteral("z"));
    }
    return recipe;
}

// 254 original-name blocks; every character of the names is deleted.
presets_model::preset_type values_deleted()
{
    presets_model::preset_type recipe;
    for (int i = 0; i < presets_model::max_blocks - 1; ++i)
        recipe.blocks << block(presets_model::original_name, 1);
    recipe.blocks << block(presets_model::file_extension, 1);
    for (const char* unit : {"p", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        recipe.replacements << replacement(QString::fromLatin1(unit), QString());
    return recipe;
}

// The names are one of 26 letters and a different number of "x"; each of
// the first 254 replacements is a letter, 253 "x" and a capital that never
// comes, so after each name the pass waits on what it has seen, in a state of
// that file's own (the letters include "x": the runs of "x" wait too). The
// texts (of "x", each of its own length) follow every name; the last
// replacement deletes "x".
presets_model::preset_type per_file_state()
{
    presets_model::preset_type recipe;
    for (int i = 0; i < (presets_model::max_blocks - 1) / 2; ++i)
        recipe.blocks << block(presets_model::original_name, 1)
                      << block(presets_model::text, QString(presets_model::max_text_length - i, QLatin1Char('x')));
    recipe.blocks << block(presets_model::file_extension, 1);
    for (int i = 0; i < presets_model::max_blocks - 1; ++i)
        recipe.replacements << replacement(
            QChar(u'a' + i % 26) + QString(presets_model::max_text_length - 2, QLatin1Char('x')) + QChar(u'A' + i / 26),
            QStringLiteral("z"));
    recipe.replacements << replacement(QStringLiteral("x"), QString());
    return recipe;
}

// 127 user comments, each followed by a text of "x" of its own length; the
// comments and the texts are deleted, the near misses of "deleted" wait on
// the texts.
presets_model::preset_type comments()
{
    presets_model::preset_type recipe;
    for (int i = 0; i < (presets_model::max_blocks - 1) / 2; ++i)
        recipe.blocks << block(presets_model::exif, 9)
                      << block(presets_model::text, QString(presets_model::max_text_length - i, QLatin1Char('x')));
    recipe.blocks << block(presets_model::file_extension, 1);
    for (const char* unit : {"p", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x"})
        recipe.replacements << replacement(QString::fromLatin1(unit), QString());
    while (recipe.replacements.size() < presets_model::max_blocks)
        recipe.replacements.prepend(replacement(QString(presets_model::max_text_length - 1, QLatin1Char('x')) +
                                                    QChar(u'A' + recipe.replacements.size()),
                                                QStringLiteral("z")));
    return recipe;
}

presets_model::preset_type dot_first()
{
    presets_model::preset_type recipe = comments();
    recipe.blocks.removeLast();
    recipe.blocks.prepend(block(presets_model::filler, 3));
    recipe.replacements.erase(std::remove_if(recipe.replacements.begin(), recipe.replacements.end(),
                                             [](const replacement& swap) { return swap.second.isEmpty(); }),
                              recipe.replacements.end());
    return recipe;
}

QString comment_of(int i)
{
    return QString(exif_cache::max_value_length - 5, QLatin1Char('p')) + numbered(i, 5, QLatin1Char('0'));
}

QString dsc_name(int i)
{
    return QStringLiteral("DSC%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
}

QString digits_name(int i)
{
    return numbered(i, 5, QLatin1Char('0')) + QStringLiteral(".JPG");
}

QString long_name(int i)
{
    return QString(195, QLatin1Char('p')) + numbered(i, 5, QLatin1Char('0')) + QStringLiteral(".JPG");
}

QString x_tail_name(int i)
{
    return QChar(u'a' + i % 26) + QString(i / 26 % 250, QLatin1Char('x')) + QStringLiteral(".JPG");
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

// The rename click up to the point where it would start the run.
double time_click(const filenames_list_model& names, const presets_model::preset_type& recipe)
{
    rename_batch batch;
    batch.start_background = [](const std::function<void()>&) {};
    batch.ask_question = [](const QString&, const QString&) { return true; }; // a recipe without an extension
    // Refused names are listed on standard output.
    std::ostringstream listed;
    std::streambuf* const console = std::cout.rdbuf(listed.rdbuf());
    const auto start = clock_type::now();
    batch.start(names, recipe);
    const double seconds = seconds_since(start);
    std::cout.rdbuf(console);
    return seconds;
}

struct bench_case
{
    const char* label;
    presets_model::preset_type recipe;
    std::function<QString(int)> file_name;
};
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

    const bench_case cases[] = {{"usual (for comparison)", usual(), dsc_name},
                                {"plain", plain(), dsc_name},
                                {"deleting", deleting(), dsc_name},
                                {"near miss", near_miss(), dsc_name},
                                {"deleted", deleted(false), digits_name},
                                {"deleted, near miss", deleted(true), digits_name},
                                {"values deleted", values_deleted(), long_name},
                                {"per-file state", per_file_state(), x_tail_name},
                                {"comments", comments(), dsc_name},
                                {"too long, dot first", dot_first(), dsc_name}};
    double usual_click = 0;
    for (const auto& [label, recipe, file_name] : cases) {
        QStandardItemModel paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/photos/") + file_name(i);
            paths.appendRow(new QStandardItem(path));
            exif_cache::instance()->set_value(path, QStringLiteral("user_comment"), comment_of(i));
        }
        filenames_list_model names(&paths);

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
        const double click = time_click(names, recipe);
        if (usual_click == 0)
            usual_click = click;
        std::printf("  %-34s %8.3f ms a file, %9.3f s for %d files, %.1f x usual\n", "rename click check",
                    1000.0 * click / count, click, count, click / usual_click);
    }
    return 0;
}
