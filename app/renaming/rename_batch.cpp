#include "renaming/rename_batch.h"

// Local
#include "renaming/filenames_list_model.h"
#include "renaming/thumbnail_files.h"

// Toolkit
#include <ost/core/move_file_no_replace.h>

// Qt
#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>

// STL
#include <cerrno>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

namespace
{
const int listed_names = 5; // how many offending files a box names

using clock_type = std::chrono::steady_clock;

// Whole microseconds / 1e6, in single precision.
float seconds_since(clock_type::time_point start)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - start).count();
    return float(double(us) / 1000000.0);
}

void log_summary(const char* format, const rename_batch::counts& result, float seconds)
{
    const float average = float(result.total) / seconds;
    qInfo(format, result.total - result.failed, double(seconds), double(average), result.total, result.failed,
          result.duplicates);
}

QString arrow(const QString& from, const QString& to)
{
    return QFileInfo(from).fileName() + QStringLiteral(" \u2192 ") + QFileInfo(to).fileName();
}

// Waits while a thumbnail job reads path, at most rename_batch::thumbnail_wait_limit.
// False when the job still reads it then.
bool wait_until_no_thumbnail_job_reads(const QString& path)
{
    const auto give_up = clock_type::now() + rename_batch::thumbnail_wait_limit;
    for (;;) {
        while (!thumbnail_files_mutex.tryLock(10)) {
        }
        bool in_use;
        {
            const thumbnail_files_guard guard(std::adopt_lock);
            in_use = thumbnail_files_in_use.contains(path);
        }
        if (!in_use)
            return true;
        if (clock_type::now() >= give_up)
            return false;
        qDebug("Waiting for '%s' to be available for renaming...", qUtf8Printable(path));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// path split at its last '/': the folder ("/" for the root, "." for a bare
// name) and the entry's name in it.
std::pair<QString, QString> split_path(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QStringLiteral("."), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// The folders of a run or an undo, each opened once on first use and moved
// in through that handle, so that a path resolved again cannot lead a move
// elsewhere. A folder counts only while its path still leads to the folder
// the batch was planned on; once it does not, its files are left alone.
class folder_pins
{
public:
    explicit folder_pins(const std::map<QString, ost::folder_identity>& planned) : planned(planned) {}

    // The handle to move in for the entries of folder, or -1 when the folder
    // is no longer the one the files were listed in.
    int descriptor_for(const QString& folder)
    {
        if (lost.count(folder))
            return -1;
        const auto plan = planned.find(folder);
        const ost::folder_identity expected = plan == planned.end() ? ost::folder_identity() : plan->second;
        auto open = handles.find(folder);
        if (open == handles.end()) {
            if (handles.size() >= max_open)
                handles.clear(); // a batch from very many folders reopens them, checked again
            open = handles.emplace(folder, ost::folder_handle(folder)).first;
        }
        // The handle holds the planned folder and the path still leads to it.
        if (open->second.identity() == expected && ost::folder_identity_of(folder) == expected)
            return open->second.descriptor();
        qWarning("'%s' is no longer the folder the files were listed in; its files are left alone.",
                 qUtf8Printable(folder));
        handles.erase(open);
        lost.insert(folder);
        return -1;
    }

private:
    static constexpr size_t max_open = 64;
    const std::map<QString, ost::folder_identity>& planned;
    std::map<QString, ost::folder_handle> handles;
    std::set<QString> lost;
};

void count_failure(const QString& from, const QString& to, rename_batch::counts& result)
{
    qWarning("Could not rename '%s' to '%s'.", qUtf8Printable(from), qUtf8Printable(to));
    if (result.failed++ < listed_names)
        result.failed_names << arrow(from, to);
}

// One entry of a run or an undo, from and to in the same folder. Never copies
// and never replaces: a name that anything holds, a dangling link included,
// makes the entry fail.
bool move_without_replacing(folder_pins& folders, const QString& from, const QString& to, rename_batch::counts& result)
{
    const auto [folder, from_name] = split_path(from);
    const auto [to_folder, to_name] = split_path(to);
    const int descriptor = to_folder == folder ? folders.descriptor_for(folder) : -1;
    if (descriptor < 0) {
        count_failure(from, to, result);
        return false;
    }
    const bool taken = ost::path_entry_exists_at(descriptor, to_name);
    if (taken) {
        qWarning("%s already exists", qUtf8Printable(to));
        ++result.duplicates;
    }
    // Tried all the same: the move itself is the check that counts.
    const int error = ost::move_file_no_replace_at(descriptor, from_name, descriptor, to_name);
    if (error == 0)
        return true;
    if (error == EEXIST && !taken) {
        // Appeared after the check.
        qWarning("%s already exists", qUtf8Printable(to));
        ++result.duplicates;
    }
    count_failure(from, to, result);
    return false;
}

// The new name the model shows for the row. Both full paths are its folder,
// a separator and a name: the new one is what follows the old name's folder.
// Building a name can take long, so it is not asked for again when the path
// already holds it.
QString new_name_in(const QAbstractItemModel& names, int row, const QString& full_old_path,
                    const QString& full_new_path)
{
    const int folder_end = full_old_path.lastIndexOf(QDir::separator()) + 1;
    if (folder_end > 0 && full_new_path.startsWith(full_old_path.leftRef(folder_end)))
        return full_new_path.mid(folder_end);
    return names.data(names.index(row, 1), Qt::DisplayRole).toString();
}
} // namespace

rename_batch::rename_batch(QObject* parent) : QObject(parent) {}

QString rename_batch::new_name_problem(const QString& old_path, const QString& new_name, const QString& new_path)
{
    if (new_name.isEmpty())
        return tr("the new name is empty");
    if (new_name == QLatin1String(".") || new_name == QLatin1String(".."))
        return tr("\"%1\" is not a file name").arg(new_name);
    // Before the checks of its characters: a name shown cut short is refused
    // for its length, as the whole is.
    if (new_name.toUtf8().size() > filenames_list_model::name_max)
        return tr("the new name is longer than 255 bytes");
    // A leading dot hides the file from file managers and open dialogs.
    if (new_name.startsWith(QLatin1Char('.')) && !QFileInfo(old_path).fileName().startsWith(QLatin1Char('.')))
        return tr("the new name begins with \".\" and would hide the file");
    if (new_name.contains(QLatin1Char('/')))
        return tr("the new name contains \"/\"");
    for (const QChar c : new_name)
        if (c.category() == QChar::Other_Control)
            return tr("the new name contains a control character");
    const QFileInfo old_info(old_path);
    const QFileInfo new_info(new_path);
    if (new_info.path() != old_info.path() || new_info.fileName() != new_name)
        return tr("the new name leads into another folder");
    return QString();
}

void rename_batch::refuse(const QString& tooltip, const QString& text)
{
    if (show_header_warning)
        show_header_warning(tooltip);
    if (show_critical)
        show_critical(tr("Can't rename"), text);
}

bool rename_batch::start(const QAbstractItemModel& names, const presets_model::preset_type& recipe)
{
    if (running) // the run still reads the map
        return false;
    const int rows = names.rowCount();
    if (rows == 0) {
        if (set_rename_enabled)
            set_rename_enabled(false);
        return false;
    }

    const bool lacks_extension =
        update_extension_warning ? update_extension_warning(recipe) : presets_model::lacks_extension_block(recipe);
    if (lacks_extension) {
        const bool yes = ask_question &&
            ask_question(tr("Rename files?"),
                         tr("You did not specify a file extension for the renamed "
                            "files. Continue?"));
        if (!yes)
            return false;
    }

    std::vector<entry> planned;
    planned.reserve(size_t(rows));
    QStringList invalid;
    int invalid_count = 0;
    for (int row = 0; row < rows; ++row) {
        const QString full_old_path = names.data(names.index(row, 0), Qt::UserRole).toString();
        const QString full_new_path = names.data(names.index(row, 1), Qt::UserRole).toString();
        const QString old_path = QDir::cleanPath(full_old_path);
        const QString new_path = QDir::cleanPath(full_new_path);
        const QString new_name = new_name_in(names, row, full_old_path, full_new_path);
        const QString problem = new_name_problem(old_path, new_name, new_path);
        if (!problem.isEmpty()) {
            std::cout << "Invalid new name for " << old_path.toUtf8().constData() << ": "
                      << problem.toUtf8().constData() << std::endl;
            if (invalid_count++ < listed_names)
                invalid << QFileInfo(old_path).fileName() + QStringLiteral(": ") + problem;
        }
        planned.push_back({old_path, new_path});
    }
    if (invalid_count > 0) {
        QString text =
            tr("Can't rename. %n new names are not valid file names in their files' own folders:", "", invalid_count);
        text += QLatin1Char('\n') + invalid.join(QLatin1Char('\n'));
        if (invalid_count > listed_names)
            text += QLatin1Char('\n') + tr("and %n more", "", invalid_count - listed_names);
        refuse(tr("Can't rename. At least one new name is not a valid file name."), text);
        return false;
    }

    std::set<QString> renamed_to;
    std::map<QString, QString> map;
    for (const entry& planned_entry : planned) {
        if (!renamed_to.insert(planned_entry.new_path).second) {
            std::cout << "renamed_to already contains " << planned_entry.new_path.toUtf8().constData() << std::endl;
            const QString text =
                tr("Can't rename. There are at least two file which would be renamed to the same name.");
            refuse(text, text);
            return false;
        }
        // A file that keeps its name is left alone.
        if (planned_entry.new_path != planned_entry.old_path)
            map[planned_entry.old_path] = planned_entry.new_path;
    }

    renames = std::move(map);
    // The folders as they are now, when the user sees the list: the run and
    // the undo move only in these.
    planned_folders.clear();
    for (const auto& renamed : renames) {
        const QString folder = split_path(renamed.first).first;
        if (!planned_folders.count(folder))
            planned_folders[folder] = ost::folder_identity_of(folder);
    }
    undo_entries.clear();
    run_counts = counts();
    if (open_progress)
        open_progress(tr("Renaming files"), int(renames.size()));
    if (set_rename_enabled)
        set_rename_enabled(false);
    running = true;
    if (start_background)
        start_background([this] { run(); });
    else
        run();
    return true;
}

void rename_batch::run()
{
    const auto start_time = clock_type::now();
    qInfo("Starting rename of %llu images", static_cast<unsigned long long>(renames.size()));
    counts result;
    std::vector<entry> done;
    done.reserve(renames.size());
    folder_pins folders(planned_folders);
    for (const auto& [old_path, new_path] : renames) {
        ++result.total;
        const int value = result.total;
        QMetaObject::invokeMethod(
            this,
            [this, value] {
                if (set_progress)
                    set_progress(value);
            },
            Qt::QueuedConnection);

        // A job only reads the file, through a handle of its own that a
        // rename leaves alone: one that never lets go (stuck on a hung
        // mount, say) delays this file but must not hold the run, and the
        // window with it, for ever.
        if (!wait_until_no_thumbnail_job_reads(old_path))
            qWarning("'%s' is still being read for its thumbnail; renaming it all the same.", qUtf8Printable(old_path));

        if (move_without_replacing(folders, old_path, new_path, result))
            done.push_back({old_path, new_path});
    }
    log_summary("Renamed %d files in %f seconds (avg: %f/sec, total: %i, failed: %i, duplicate names: %i)", result,
                seconds_since(start_time));
    // The last touch of this object from the run's thread.
    QMetaObject::invokeMethod(
        this, [this, done = std::move(done), result]() mutable { finish(std::move(done), result); },
        Qt::QueuedConnection);
}

void rename_batch::finish(std::vector<entry> done, counts result)
{
    undo_entries = std::move(done);
    run_counts = result;
    running = false;
    if (close_progress)
        close_progress();
    if (set_undo_enabled)
        set_undo_enabled(true);
    if (clear_image_list)
        clear_image_list();
    if (result.failed > 0)
        report_failures(tr("Renaming incomplete"), result, result.total);
}

void rename_batch::report_failures(const QString& title, const counts& result, int attempted)
{
    if (!show_warning)
        return;
    QString text = tr("%1 of %n files could not be renamed.", "", attempted).arg(result.failed) + QLatin1Char(' ') +
        tr("%n of their new names were already taken.", "", result.duplicates);
    text += QLatin1Char('\n') + result.failed_names.join(QLatin1Char('\n'));
    if (result.failed > result.failed_names.size())
        text += QLatin1Char('\n') + tr("and %n more", "", result.failed - result.failed_names.size());
    text += QLatin1Char('\n') + tr("The application log lists every file.");
    show_warning(title, text);
}

void rename_batch::undo()
{
    if (running)
        return;
    if (set_undo_enabled)
        set_undo_enabled(false);
    const auto start_time = clock_type::now();
    qInfo("Undoing rename of %llu images", static_cast<unsigned long long>(undo_entries.size()));
    counts result;
    {
        folder_pins folders(planned_folders);
        for (auto it = undo_entries.rbegin(); it != undo_entries.rend(); ++it) {
            ++result.total;
            move_without_replacing(folders, it->new_path, it->old_path, result);
        }
    }
    log_summary("Undid renaming of %d files in %f seconds (avg: %f/sec, total: %i, failed: %i, duplicate names: %i)",
                result, seconds_since(start_time));
    // Undone once: a second undo could only meet files the run never renamed.
    undo_entries.clear();
    if (result.failed > 0)
        report_failures(tr("Undo incomplete"), result, result.total);
}

bool rename_batch::is_running() const
{
    return running;
}

const std::map<QString, QString>& rename_batch::rename_map() const
{
    return renames;
}

const std::vector<rename_batch::entry>& rename_batch::undo_list() const
{
    return undo_entries;
}

const rename_batch::counts& rename_batch::last_counts() const
{
    return run_counts;
}
