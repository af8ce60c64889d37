#pragma once

// Qt
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>

class images_table_model;

// Puts the image list into one of seven orders: 0 names ascending, 1 names
// descending, 2 and 3 recording date increasing and decreasing, 4 and 5 more
// and fewer stars first, 6 the order the user arranged. Filters nothing.
//
// Threads: GUI thread only; comparisons read exif_cache under its lock.
class sort_images_set_proxy_model : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    sort_images_set_proxy_model(images_table_model* source, QObject* parent = nullptr);

    void set_sort_order(int order);
    int current_sort_order() const { return sort_order; }
    QList<int> current_order(int order) const;

    bool compare_names(const QString& name_a, const QString& name_b, const QString& path_a, const QString& path_b,
                       bool ascending) const;

signals:
    void sort_order_changed();

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    images_table_model* source;
    int sort_order = 0;
    // Position of each file id in the user order, for the list it was made from.
    mutable QList<int> positions_of;
    mutable QHash<int, int> user_positions;
};
