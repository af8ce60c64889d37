/*
 * Sorts the image list for display by name, recording date, rating or the user's own arrangement.
 * File ids come from images_table_model and metadata from exif_cache. set_sort_order points a
 * file-scope memo at this model, sized to the source rows, so that during one sort each row's
 * path, name, keys and user position are worked out once; afterwards the memo is dropped. Outside
 * that sort, lessThan reads each row afresh into locals. Equal dates or ratings fall back to
 * ascending name, then full path.
 */
#include "metadata/sort_images_set_proxy_model.h"

// Local
#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"

// Qt
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QVector>

namespace
{
struct sort_keys
{
    int rating = 0;
    QDateTime recorded;
};

// A missing or non-numeric value reads as 0. So a file without a rating counts as 0 stars, and one
// without a date gets date parts of 0.
sort_keys read_sort_keys(const exif_cache& cache, const QString& path)
{
    const std::map<QString, QString> values = cache.entry(path);
    auto number = [&values](const char* key) {
        const auto it = values.find(QString::fromLatin1(key));
        return it == values.end() ? 0 : it->second.toInt(nullptr, 10);
    };
    sort_keys keys;
    keys.rating = number("rating");
    // Camera times carry no zone: compare them as wall-clock values, which a
    // local date-time would turn invalid inside a skipped summer-time hour.
    keys.recorded = QDateTime(QDate(number("rec_year"), number("rec_month"), number("rec_day")),
                              QTime(number("rec_hour"), number("rec_minute"), number("rec_second"), 0), Qt::UTC);
    return keys;
}

// While set_sort_order sorts, each file's path, name, keys and user position
// are read once, into a table by source row, rather than at each of its
// comparisons: a sort of 10,000 files makes some 140,000 comparisons.
struct row_memo
{
    bool has_name = false;
    bool has_keys = false;
    bool has_position = false;
    QString path;
    QString name;
    sort_keys keys;
    int user_position = -1;
};
struct sort_memo
{
    const sort_images_set_proxy_model* owner = nullptr;
    QVector<row_memo> rows;
};
// There is one memo for the whole program; `owner` tells which model's sort it currently serves.
sort_memo memo;

// The row's memo while its owner sorts; null otherwise. The table is sized
// before the sort and never grows during it, so a memo stays where it is.
row_memo* memo_row(const sort_images_set_proxy_model* model, const QModelIndex& index)
{
    // lessThan receives source indexes, so the memo is indexed by source row.
    if (memo.owner != model || index.row() < 0 || index.row() >= memo.rows.size())
        return nullptr;
    return &memo.rows[index.row()];
}
}

sort_images_set_proxy_model::sort_images_set_proxy_model(images_table_model* source, QObject* parent)
    : QSortFilterProxyModel(parent), source(source)
{
    setSourceModel(source);
}

void sort_images_set_proxy_model::set_sort_order(int order)
{
    sort_order = order;
    // The owner is set and the table sized before sorting. memo_row refuses rows beyond the size,
    // so the memo's entries do not move during the sort.
    memo.owner = this;
    memo.rows.resize(sourceModel() ? sourceModel()->rowCount() : 0);
    invalidate();
    // The direction is always ascending. The descending orders are built into lessThan itself.
    sort(0, Qt::AscendingOrder);
    // The memo is dropped so that later comparisons, for example for newly inserted rows, read
    // current values and not the ones memoised in this sort.
    memo = sort_memo();
    emit sort_order_changed();
}

bool sort_images_set_proxy_model::compare_names(const QString& name_a, const QString& name_b, const QString& path_a,
                                                const QString& path_b, bool ascending) const
{
    // Equal names are ordered by full path. For example, a/x.jpg and b/x.jpg keep a fixed order
    // even though their names match.
    const int c = name_a == name_b ? path_a.localeAwareCompare(path_b) : name_a.localeAwareCompare(name_b);
    return ascending ? c < 0 : c > 0;
}

bool sort_images_set_proxy_model::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // An unknown order uses the base class comparison of display data.
    if (sort_order < 0 || sort_order > 6)
        return QSortFilterProxyModel::lessThan(left, right);

    if (sort_order == 6) {
        if (!source)
            return false;
        // One look-up table per user order, not a search per comparison.
        const QList<int> order = source->user_order();
        // The table is rebuilt only when user_order() returns a different list body. While the
        // model's list is unchanged, implicit sharing makes this check a pointer comparison.
        if (!order.isSharedWith(positions_of)) {
            positions_of = order;
            user_positions.clear();
            // Walking from the back means the first position of a repeated id wins. For example,
            // the order [7, 3, 7] maps 7 to 0.
            for (int position = order.size() - 1; position >= 0; --position)
                user_positions.insert(order.at(position), position);
        }
        const auto position = [this](const QModelIndex& index) {
            row_memo* row = memo_row(this, index);
            if (!row)
                return user_positions.value(index.data(Qt::UserRole).toInt(), -1);
            if (!row->has_position) {
                row->user_position = user_positions.value(index.data(Qt::UserRole).toInt(), -1);
                row->has_position = true;
            }
            return row->user_position;
        };
        return position(left) < position(right);
    }

    // Outside a sort the rows are read into these.
    row_memo own_a;
    row_memo own_b;
    const auto named_row = [this](const QModelIndex& index, row_memo& own) {
        row_memo* row = memo_row(this, index);
        if (!row)
            row = &own;
        if (!row->has_name) {
            row->path = index.data(Qt::DisplayRole).toString();
            row->name = QFileInfo(row->path).fileName();
            row->has_name = true;
        }
        return row;
    };
    row_memo* row_a = named_row(left, own_a);
    row_memo* row_b = named_row(right, own_b);
    const QString& path_a = row_a->path;
    const QString& path_b = row_b->path;
    const QString& name_a = row_a->name;
    const QString& name_b = row_b->name;

    switch (sort_order) {
    case 0:
        return compare_names(name_a, name_b, path_a, path_b, true);
    case 1:
        return compare_names(name_a, name_b, path_a, path_b, false);
    default:
        break;
    }

    // Metadata is read only for date and rating orders, and each memoised row reads it once.
    for (row_memo* row : {row_a, row_b}) {
        if (!row->has_keys) {
            row->keys = read_sort_keys(*exif_cache::instance(), row->path);
            row->has_keys = true;
        }
    }
    const sort_keys& a = row_a->keys;
    const sort_keys& b = row_b->keys;
    switch (sort_order) {
    case 2:
        if (a.recorded == b.recorded)
            return compare_names(name_a, name_b, path_a, path_b, true);
        return a.recorded < b.recorded;
    case 3:
        if (a.recorded == b.recorded)
            return compare_names(name_a, name_b, path_a, path_b, true);
        return b.recorded < a.recorded;
    case 4:
        if (a.rating == b.rating)
            return compare_names(name_a, name_b, path_a, path_b, true);
        // Order 4 puts more stars first, and order 5 fewer.
        return a.rating > b.rating;
    default: // 5
        if (a.rating == b.rating)
            return compare_names(name_a, name_b, path_a, path_b, true);
        return a.rating < b.rating;
    }
}

QList<int> sort_images_set_proxy_model::current_order(int order) const
{
    // For order 6 this is the model's stored list. For any other value it is the ids in the
    // proxy's current row order, read from column 1.
    if (order == 6)
        return source ? source->user_order() : QList<int>();
    QList<int> ids;
    for (int row = 0; row < rowCount(); ++row)
        ids.append(index(row, 1).data(Qt::UserRole).toInt());
    return ids;
}
