/*
 * Keeps the list of image files behind a two-column table and fills the shared exif_cache while
 * files are added. add_files hands each batch to load_batch, which reads every new file's tags and
 * lets events run between files. A clear, remove_file or add_files that arrives during that time
 * is stored in pending and replayed in arrival order once the batch ends. is_loading and
 * cancel_requested carry this state across calls. When a batch finds the model deleted it returns
 * false, and add_files stops at once without touching any member.
 */
#include "images_table_model.h"

// Local
#include "exif_cache.h"

// ost
#include <ost/exiftool.h>
#include <ost/timer.h>

// Qt
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QtDebug>

images_table_model::images_table_model(QObject* parent) : QAbstractTableModel(parent)
{
}

int images_table_model::rowCount(const QModelIndex& parent) const
{
    // Flat table: only the invisible root has rows, one per listed path.
    return parent.isValid() ? 0 : files_list.size();
}

int images_table_model::columnCount(const QModelIndex& parent) const
{
    // Two columns, but data gives text only for column 0.
    return parent.isValid() ? 0 : 2;
}

QVariant images_table_model::data(const QModelIndex& index, int role) const
{
    // An index past the end of files_list gets an empty value instead of an out-of-range access.
    if (!index.isValid() || index.row() >= files_list.size())
        return QVariant();
    const QString& path = files_list.at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QVariant(path) : QVariant();
    // The id assigned when the path was loaded, for either column; 0 for a path that has none.
    if (role == Qt::UserRole)
        return file_ids.value(path, 0);
    return QVariant();
}

void images_table_model::add_files(const QStringList& paths)
{
    // A call made by an event handler while a batch runs is queued, not nested.
    if (is_loading) {
        pending.append({pending_change::add, paths});
        return;
    }
    is_loading = true;
    // False means the model was deleted, so no member may be touched.
    if (!load_batch(paths))
        return;
    // Changes asked for while loading, in the order they came.
    while (!pending.isEmpty()) {
        // Changes queued while this loop is loading a queued batch are picked up too, since
        // pending is checked again on each turn.
        const pending_change change = pending.takeFirst();
        switch (change.kind) {
        case pending_change::add:
            if (!load_batch(change.paths))
                return;
            break;
        case pending_change::remove:
            remove_now(change.paths.value(0));
            break;
        case pending_change::clear:
            clear_now();
            break;
        }
    }
    // Reset only after the queue is empty, so a cancel also skips reading for the queued batches.
    is_loading = false;
    cancel_requested = false;
}

void images_table_model::cancel_loading()
{
    if (is_loading)
        cancel_requested = true;
}

bool images_table_model::load_batch(const QStringList& paths)
{
    // Paths already listed are skipped. A path repeated within paths is added once per occurrence,
    // e.g. listed {a} and paths [a, b, b] give new_paths [b, b].
    const QSet<QString> listed(files_list.begin(), files_list.end());
    QStringList new_paths;
    for (const QString& path : paths) {
        if (!listed.contains(path))
            new_paths.append(path);
    }
    // Nothing new: no rows are inserted, and true lets the caller go on.
    if (new_paths.isEmpty())
        return true;

    ost::timer timer(std::string(), false);
    const int count = new_paths.size();
    qInfo("Loading EXIF information of %i files.", count);

    const int first_row = files_list.size();
    // Rows are announced before reading starts; with 3 listed and 2 new they are rows 3 to 4.
    beginInsertRows(QModelIndex(), first_row, first_row + count - 1);
    files_list.append(new_paths);

    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    // Events run inside the loop; whoever handles them may delete the model.
    const QPointer<images_table_model> self(this);
    for (const QString& path : new_paths) {
        // Every new path gets an id, even after a cancel; ids count up over the model's life, and
        // clear_now does not reset next_id.
        file_ids.insert(path, next_id++);
        if (cancel_requested)
            continue;
        const ost::exif_tag_map tags = ost::exiftool::read_tags(path, false, false);
        // The model may have been deleted in the meantime; return without touching members.
        if (!self)
            return false;
        const auto date_time = tags.find(QStringLiteral("DateTimeOriginal"));
        // Without DateTimeOriginal an empty string is passed, so set_recording_date falls back to
        // the file's modification time.
        cache->set_recording_date(path, date_time == tags.end() ? QString() : date_time->second);
        cache->set_tags(path, tags);
        cache->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
        // Handlers run here may call clear, remove_file, add_files or cancel_loading; those land
        // in pending or set cancel_requested.
        QCoreApplication::processEvents();
        if (!self)
            return false;
    }
    endInsertRows();

    // The elapsed time is logged together with the average number of files per second.
    const float seconds = static_cast<float>(timer.elapsed_seconds());
    qInfo("Loaded EXIF information in %f seconds (avg: %f/sec)", static_cast<double>(seconds),
          static_cast<double>(static_cast<float>(count) / seconds));
    return true;
}

void images_table_model::clear()
{
    if (is_loading) {
        pending.append({pending_change::clear, {}});
        return;
    }
    clear_now();
}

void images_table_model::remove_file(const QString& path)
{
    if (is_loading) {
        pending.append({pending_change::remove, {path}});
        return;
    }
    remove_now(path);
}

void images_table_model::clear_now()
{
    beginResetModel();
    files_list.clear();
    file_ids.clear();
    user_order_ids.clear();
    endResetModel();
}

void images_table_model::remove_now(const QString& path)
{
    const int row = files_list.indexOf(path);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    files_list.removeAt(row);
    endRemoveRows();
}
