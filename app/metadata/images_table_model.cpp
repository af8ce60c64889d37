/*
 * Keeps the list of loaded image files as a two-column table model and fills exif_cache as files
 * are added. add_files reads one batch through ExifTool a file at a time, and lets all events run
 * while it waits and between files. Additions, removals and clears that arrive during a load are
 * queued in `pending` and run in order once the batch ends, so files_list never changes between
 * beginInsertRows and endInsertRows. cancel_loading marks the running batch, drops queued
 * additions and arms a one-second timer that aborts an ExifTool request still in flight. Counts
 * build up in `report` until take_load_report hands them out and resets them.
 */
#include "metadata/images_table_model.h"

// Local
#include "metadata/exif_cache.h"

// ost
#include <ost/exiftool/exiftool.h>
#include <ost/core/timer.h>

// Qt
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtDebug>

// STL
#include <utility>

namespace
{
// How long a cancelled load waits for the answer in flight.
constexpr int cancel_grace_ms = 1000;
}

images_table_model::images_table_model(QObject* parent) : QAbstractTableModel(parent)
{
    stuck_timer = new QTimer(this);
    stuck_timer->setSingleShot(true);
    stuck_timer->setInterval(cancel_grace_ms);
    connect(stuck_timer, &QTimer::timeout, this, [this] {
        // The check runs when the timer fires: if the answer arrived within the grace time,
        // waiting_for_exiftool is already false and nothing is aborted.
        if (waiting_for_exiftool)
            ost::exiftool::abort_requests();
    });
}

int images_table_model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : files_list.size();
}

int images_table_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant images_table_model::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= files_list.size())
        return QVariant();
    const QString& path = files_list.at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QVariant(path) : QVariant();
    // A path without an id gives 0.
    if (role == Qt::UserRole)
        return file_ids.value(path, 0);
    return QVariant();
}

void images_table_model::add_files(const QStringList& paths)
{
    // Such a call comes from an event handled inside load_batch. Queueing it keeps the outer
    // loop's rows valid while it appends files.
    if (is_loading) {
        pending.append({pending_change::add, paths});
        return;
    }
    is_loading = true;
    // False means the model was deleted during the batch, so return without touching any member,
    // is_loading included.
    if (!load_batch(paths))
        return;
    // Changes asked for while loading, in the order they came.
    while (!pending.isEmpty()) {
        // Taken from the front, so changes run in the order they were asked for. Batches replayed
        // here may queue further changes, and this loop drains those too.
        const pending_change change = pending.takeFirst();
        switch (change.kind) {
        case pending_change::add:
            if (!load_batch(change.paths))
                return;
            break;
        case pending_change::remove:
            // A removal carries its one path as the first element. value(0) gives an empty string
            // on an empty list, which remove_now finds in no row.
            remove_now(change.paths.value(0));
            break;
        case pending_change::clear:
            clear_now();
            break;
        }
    }
    is_loading = false;
    cancel_requested = false;
    stuck_timer->stop();
}

void images_table_model::cancel_loading()
{
    if (!is_loading)
        return;
    cancel_requested = true;
    // Walks backwards so that removeAt does not shift entries not yet visited. Clears and removals
    // stay queued.
    for (int i = pending.size() - 1; i >= 0; --i) {
        if (pending.at(i).kind == pending_change::add)
            pending.removeAt(i);
    }
    // A repeated cancel does not restart a running timer, so it cannot stretch the grace time.
    if (waiting_for_exiftool && !stuck_timer->isActive())
        stuck_timer->start();
}

images_table_model::load_report images_table_model::take_load_report()
{
    // Returns the totals so far and leaves a zeroed report for the next loads.
    return std::exchange(report, load_report());
}

void images_table_model::store_without_metadata(const QString& path)
{
    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    // A path read by an earlier load, for example one removed and then added again, keeps that
    // metadata.
    if (cache->value(path, QStringLiteral("has_data")) == QLatin1String("true"))
        return;
    // These are the same values a file gets when ExifTool cannot answer for it: an empty date and
    // an empty tag map.
    cache->set_recording_date(path, QString());
    cache->set_tags(path, {});
    cache->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
}

bool images_table_model::load_batch(const QStringList& paths)
{
    const QSet<QString> listed(files_list.begin(), files_list.end());
    QStringList new_paths;
    for (const QString& path : paths) {
        if (!listed.contains(path))
            new_paths.append(path);
    }
    // Nothing new: no rows are inserted and nothing is logged.
    if (new_paths.isEmpty())
        return true;
    // A cancel ended the batches queued before it; this one came later.
    cancel_requested = false;
    ost::exiftool::retry_after_failure();

    ost::timer timer(std::string(), false);
    const int count = new_paths.size();
    qInfo("Loading EXIF information of %i files.", count);

    const int first_row = files_list.size();
    // Rows for the whole batch are announced before any file is read. For example, with 3 files
    // listed and 2 new, rows 3 to 4 are announced.
    beginInsertRows(QModelIndex(), first_row, first_row + count - 1);
    files_list.append(new_paths);

    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    // Events run inside the loop; whoever handles them may delete the model.
    const QPointer<images_table_model> self(this);
    int read = 0;
    for (const QString& path : new_paths) {
        // Every listed file gets an id, including files skipped after a cancel.
        file_ids.insert(path, next_id++);
        // After a cancel, the remaining files get the unreadable-file values without any request
        // to ExifTool.
        if (cancel_requested) {
            store_without_metadata(path);
            continue;
        }
        // User input runs during the wait too, so that a close or a clear
        // can cancel the loading at once.
        waiting_for_exiftool = true;
        std::optional<ost::exif_tag_map> tags = ost::exiftool::read_file_tags(path, QEventLoop::AllEvents);
        // This check must come before any member is touched, because the model may have been
        // deleted by now.
        if (!self)
            return false;
        waiting_for_exiftool = false;
        if (tags) {
            ++read;
            const auto date_time = tags->find(QStringLiteral("DateTimeOriginal"));
            cache->set_recording_date(path, date_time == tags->end() ? QString() : date_time->second);
            cache->set_tags(path, *tags);
            cache->set_value(path, QStringLiteral("has_data"), QStringLiteral("true"));
        } else {
            // A failure seen after a cancel is not counted as read. It then counts under
            // files_skipped through count - read.
            if (!cancel_requested) {
                ++read;
                ++report.files_without_metadata;
                report.failure = ost::exiftool::last_failure();
            }
            store_without_metadata(path);
        }
        // Freed before the events run: a value may run to millions of
        // characters, of which the cache keeps only the start.
        tags.reset();
        // A cancel handled here takes effect at the next file of the loop.
        QCoreApplication::processEvents();
        if (!self)
            return false;
    }
    stuck_timer->stop();
    endInsertRows();

    report.files_read += read;
    // For example, if a cancel comes after 4 of 10 new files were read, files_read grows by 4 and
    // files_skipped by 6.
    report.files_skipped += count - read;

    const float seconds = static_cast<float>(timer.elapsed_seconds());
    const double rate = static_cast<double>(static_cast<float>(read) / seconds);
    if (read == count)
        qInfo("Loaded EXIF information in %f seconds (avg: %f/sec)", static_cast<double>(seconds), rate);
    else
        qInfo("Loaded EXIF information of %i of %i files in %f seconds (avg: %f/sec); %i skipped because the loading "
              "was cancelled",
              read, count, static_cast<double>(seconds), rate, count - read);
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
    // Only the row is removed. The path's id stays in file_ids and its values stay in the cache.
    const int row = files_list.indexOf(path);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    files_list.removeAt(row);
    endRemoveRows();
}
