#include "metadata/sort_images_set_proxy_model.h"

// Local
#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"

// Qt
#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace
{
struct sort_keys
{
    int rating = 0;
    QDateTime recorded;
};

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

// While set_sort_order sorts, each file's keys and name are read once rather
// than at each of its comparisons.
struct sort_memo
{
    const sort_images_set_proxy_model* owner = nullptr;
    QHash<QString, sort_keys> keys;
    QHash<QString, QString> names;
    QHash<int, int> user_positions; // by source row
};
sort_memo memo;

sort_keys memo_sort_keys(const sort_images_set_proxy_model* model, const exif_cache& cache, const QString& path)
{
    if (memo.owner != model)
        return read_sort_keys(cache, path);
    auto found = memo.keys.find(path);
    if (found == memo.keys.end())
        found = memo.keys.insert(path, read_sort_keys(cache, path));
    return found.value();
}

QString memo_file_name(const sort_images_set_proxy_model* model, const QString& path)
{
    if (memo.owner != model)
        return QFileInfo(path).fileName();
    auto found = memo.names.find(path);
    if (found == memo.names.end())
        found = memo.names.insert(path, QFileInfo(path).fileName());
    return found.value();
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
    memo.owner = this;
    invalidate();
    sort(0, Qt::AscendingOrder);
    memo = sort_memo();
    emit sort_order_changed();
}

bool sort_images_set_proxy_model::compare_names(const QString& name_a, const QString& name_b, const QString& path_a,
                                                const QString& path_b, bool ascending) const
{
    const int c = name_a == name_b ? path_a.localeAwareCompare(path_b) : name_a.localeAwareCompare(name_b);
    return ascending ? c < 0 : c > 0;
}

bool sort_images_set_proxy_model::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (sort_order < 0 || sort_order > 6)
        return QSortFilterProxyModel::lessThan(left, right);

    if (sort_order == 6) {
        if (!source)
            return false;
        // One look-up table per user order, not a search per comparison.
        const QList<int> order = source->user_order();
        if (!order.isSharedWith(positions_of)) {
            positions_of = order;
            user_positions.clear();
            for (int position = order.size() - 1; position >= 0; --position)
                user_positions.insert(order.at(position), position);
        }
        const auto position = [this](const QModelIndex& index) {
            if (memo.owner != this)
                return user_positions.value(index.data(Qt::UserRole).toInt(), -1);
            auto found = memo.user_positions.find(index.row());
            if (found == memo.user_positions.end())
                found =
                    memo.user_positions.insert(index.row(), user_positions.value(index.data(Qt::UserRole).toInt(), -1));
            return found.value();
        };
        return position(left) < position(right);
    }

    const QString path_a = left.data(Qt::DisplayRole).toString();
    const QString path_b = right.data(Qt::DisplayRole).toString();
    const QString name_a = memo_file_name(this, path_a);
    const QString name_b = memo_file_name(this, path_b);

    switch (sort_order) {
    case 0:
        return compare_names(name_a, name_b, path_a, path_b, true);
    case 1:
        return compare_names(name_a, name_b, path_a, path_b, false);
    default:
        break;
    }

    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    const sort_keys a = memo_sort_keys(this, *cache, path_a);
    const sort_keys b = memo_sort_keys(this, *cache, path_b);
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
        return a.rating > b.rating;
    default: // 5
        if (a.rating == b.rating)
            return compare_names(name_a, name_b, path_a, path_b, true);
        return a.rating < b.rating;
    }
}

QList<int> sort_images_set_proxy_model::current_order(int order) const
{
    if (order == 6)
        return source ? source->user_order() : QList<int>();
    QList<int> ids;
    for (int row = 0; row < rowCount(); ++row)
        ids.append(index(row, 1).data(Qt::UserRole).toInt());
    return ids;
}
