#pragma once

// ost
#include <ost/exiftool/exiftool.h>

// Qt
#include <QAbstractTableModel>
#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>

class QTimer;

// The loaded image files: one row per file in the order of loading, the full
// path as display text and a file id under Qt::UserRole. Adding files reads
// their metadata into exif_cache.
//
// Every listed file has "has_data" in the cache once its batch has ended. A
// file whose metadata could not be read (ExifTool failed, or the loading was
// cancelled before it) keeps metadata read earlier; without any, it gets what
// a file ExifTool cannot read gets: empty values and the file's own times.
//
// Threads: GUI thread only. `add_files` lets all events run while it waits
// for ExifTool and between files; while it runs (`loading()` is true) `clear`
// and `remove_file` are deferred until the loading has ended, and a further
// `add_files` is queued behind it.
class images_table_model : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit images_table_model(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void add_files(const QStringList& paths);
    void clear();
    void remove_file(const QString& path);

    bool loading() const { return is_loading; }
    // Ends a running load at the next file and drops the additions queued so
    // far; the files not read stay listed (see above). A request to a stuck
    // ExifTool is given one second, then ExifTool is ended. Deferred clears
    // and removals still run. Meant for clear and close during loading.
    void cancel_loading();

    // What the loads since the last call read and could not read.
    struct load_report
    {
        int files_read = 0; // answered, or failed before any cancel
        int files_without_metadata = 0; // of those, the ones ExifTool did not answer
        int files_skipped = 0; // listed, but never read: the loading was cancelled first
        ost::exiftool_failure failure = ost::exiftool_failure::none; // why, for the latest
    };
    load_report take_load_report();

    QList<int> user_order() const { return user_order_ids; }
    void set_user_order(const QList<int>& order) { user_order_ids = order; }
    int file_id(const QString& path) const { return file_ids.value(path, 0); }
    QString file(int row) const { return files_list.value(row); }
    QStringList files() const { return files_list; }

private:
    struct pending_change
    {
        enum kind_type
        {
            add,
            remove,
            clear
        } kind;
        QStringList paths;
    };

    // Loads one batch; false when the model was deleted meanwhile.
    bool load_batch(const QStringList& paths);
    // Keeps earlier metadata of `path`, else stores the unreadable-file values.
    void store_without_metadata(const QString& path);
    void clear_now();
    void remove_now(const QString& path);

    QList<QString> files_list;
    // A hash: a drag looks up every listed path, and a sort by the user's
    // order every row's id.
    QHash<QString, int> file_ids;
    QList<int> user_order_ids;
    int next_id = 0;

    bool is_loading = false;
    bool cancel_requested = false;
    bool waiting_for_exiftool = false;
    QTimer* stuck_timer = nullptr;
    QList<pending_change> pending;
    load_report report;
};
