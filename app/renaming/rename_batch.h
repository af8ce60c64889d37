#pragma once

// Local
#include "renaming/presets_model.h"

// Toolkit
#include <ost/core/move_file_no_replace.h>

// Qt
#include <QObject>
#include <QString>
#include <QStringList>

// STL
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

class QAbstractItemModel;

// One rename batch: checks the new names and builds the rename map (start, GUI
// thread), renames the files (run, on the background thread the owner starts)
// and undoes what the run renamed (undo, GUI thread). It knows no widget: the
// owner shows boxes, the progress dialog and the buttons through the hooks.
// The run and the undo move only in the folders as they were when the batch
// was planned: a folder renamed or replaced (by a link, say) meanwhile fails
// its remaining files.
//
// Threads: the object lives on the GUI thread. While run() goes, the GUI
// thread leaves the object alone (is_running() tells); run() reads the rename
// map and the planned folders and reports only through queued calls to this
// object, so every hook is called on the GUI thread.
class rename_batch : public QObject
{
    Q_OBJECT

public:
    struct entry
    {
        QString old_path;
        QString new_path;
    };

    struct counts
    {
        int total = 0;
        int failed = 0;
        int duplicates = 0;
        QStringList failed_names; // "old name -> new name" of the first failures
    };

    // How long the run waits for a thumbnail job still reading a file before
    // it renames the file all the same.
    static constexpr std::chrono::milliseconds thumbnail_wait_limit{5000};

    explicit rename_batch(QObject* parent = nullptr);

    // Hooks; an empty one is skipped (an empty ask_question counts as No, an
    // empty start_background runs the batch on the calling thread).
    std::function<bool(const presets_model::preset_type& recipe)> update_extension_warning;
    std::function<bool(const QString& title, const QString& text)> ask_question; // true only for Yes
    std::function<void(const QString& title, const QString& text)> show_critical;
    std::function<void(const QString& title, const QString& text)> show_warning;
    std::function<void(const QString& tooltip)> show_header_warning;
    std::function<void(bool enabled)> set_rename_enabled;
    std::function<void(bool enabled)> set_undo_enabled;
    std::function<void(const QString& label, int maximum)> open_progress;
    std::function<void(int value)> set_progress;
    std::function<void()> close_progress;
    std::function<void()> clear_image_list;
    std::function<void(const std::function<void()>& job)> start_background;

    // The rename click. names: the old-and-new-name model (user role: full
    // old path in column 0, full new path in column 1, each the file's folder,
    // a separator and the name; display role: the new name in column 1),
    // asked for each new name once. Returns true when a run was started.
    bool start(const QAbstractItemModel& names, const presets_model::preset_type& recipe);
    // The run; background thread.
    void run();
    // The undo click.
    void undo();

    bool is_running() const;
    const std::map<QString, QString>& rename_map() const;
    // What the last run really renamed, in run order; undo walks it backwards.
    const std::vector<entry>& undo_list() const;
    const counts& last_counts() const;

    // Why new_name (the file name the model shows) and new_path (its cleaned
    // full path) cannot replace old_path, or an empty text when they can.
    static QString new_name_problem(const QString& old_path, const QString& new_name, const QString& new_path);

private:
    void refuse(const QString& tooltip, const QString& text);
    void finish(std::vector<entry> done, counts result);
    void report_failures(const QString& title, const counts& result, int attempted);

    std::map<QString, QString> renames;
    // Each folder of the batch as it was when the batch was planned.
    std::map<QString, ost::folder_identity> planned_folders;
    std::vector<entry> undo_entries;
    counts run_counts;
    std::atomic<bool> running{false};
};
