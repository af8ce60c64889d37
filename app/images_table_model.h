#pragma once

// Qt
#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The loaded image files: one row per file in the order of loading, the full
// path as display text and a file id under Qt::UserRole. Adding files reads
// their metadata into exif_cache.
//
// Threads: GUI thread only. `add_files` lets events run between files; while
// it runs (`loading()` is true) `clear` and `remove_file` are deferred until
// the loading has ended, and a further `add_files` is queued behind it.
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
    // Ends a running load at the next file; the files not read yet stay
    // listed without metadata. Meant for clear and close during loading.
    void cancel_loading();

    QList<int> user_order() const { return user_order_ids; }
    void set_user_order(const QList<int>& order) { user_order_ids = order; }
    int file_id(const QString& path) const { return file_ids.value(path, 0); }
    QString file(int row) const { return files_list.value(row); }
    QStringList files() const { return files_list; }

private:
    struct pending_change
    {
        enum kind_type { add, remove, clear } kind;
        QStringList paths;
    };

    // Loads one batch; false when the model was deleted meanwhile.
    bool load_batch(const QStringList& paths);
    void clear_now();
    void remove_now(const QString& path);

    QList<QString> files_list;
    QMap<QString, int> file_ids;
    QList<int> user_order_ids;
    int next_id = 0;

    bool is_loading = false;
    bool cancel_requested = false;
    QList<pending_change> pending;
};
