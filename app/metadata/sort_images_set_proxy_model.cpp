#include "metadata/sort_images_set_proxy_model.h"

// Local
#include "metadata/exif_cache.h"
#include "metadata/images_table_model.h"

// Qt
#include <QDateTime>
#include <QFileInfo>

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
                              QTime(number("rec_hour"), number("rec_minute"), number("rec_second"), 0),
                              Qt::UTC);
    return keys;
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
    invalidate();
    sort(0, Qt::AscendingOrder);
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
        const QList<int> order = source->user_order();
        const int position_a = order.indexOf(left.data(Qt::UserRole).toInt());
        const int position_b = order.indexOf(right.data(Qt::UserRole).toInt());
        return position_a < position_b;
    }

    const QString path_a = left.data(Qt::DisplayRole).toString();
    const QString path_b = right.data(Qt::DisplayRole).toString();
    const QString name_a = QFileInfo(path_a).fileName();
    const QString name_b = QFileInfo(path_b).fileName();

    switch (sort_order) {
    case 0:
        return compare_names(name_a, name_b, path_a, path_b, true);
    case 1:
        return compare_names(name_a, name_b, path_a, path_b, false);
    default:
        break;
    }

    const std::shared_ptr<exif_cache> cache = exif_cache::instance();
    const sort_keys a = read_sort_keys(*cache, path_a);
    const sort_keys b = read_sort_keys(*cache, path_b);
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
