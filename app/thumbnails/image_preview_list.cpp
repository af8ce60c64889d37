#include "thumbnails/image_preview_list.h"

// Local
#include "thumbnails/image_preview.h"
#include "thumbnails/placeholder_preview.h"
#include "thumbnails/thumbnail_pool.h"
#include "thumbnails/tile_row_layout.h"
#include "ost/widgets/dark_scroll_bars.h"

// Qt
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVector>

// STL
#include <algorithm>

namespace
{
int centre_x(const QWidget* widget)
{
    return widget->x() + widget->width() / 2;
}

// Ascending by horizontal centre; reversed first, so on equal centres the
// widget appended last comes first.
void sort_by_centre(QList<QWidget*>& widgets)
{
    std::reverse(widgets.begin(), widgets.end());
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return centre_x(a) < centre_x(b); });
}
}

image_preview_list::image_preview_list(QWidget* parent) : QWidget(parent)
{
    scroll_area = new QScrollArea;
    scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_area->setWidgetResizable(true);
    ost::set_dark_scroll_bars(scroll_area);

    auto* outer = new QHBoxLayout;
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_area, 1);
    setLayout(outer);

    content = new QWidget(scroll_area->viewport());
    tile_layout = new tile_row_layout(content);
    tile_layout->setSpacing(0);
    tile_layout->setContentsMargins(0, 0, 0, 0);
    tile_layout->addStretch(1);
    content->setFixedHeight(144);
    // The tiles' look is set here once: a sheet of each tile's own is parsed
    // and kept per tile, which costs megabytes at thousands of tiles. The
    // panel's border image would only fill the tiles and the strip, thousands
    // of tiles wide, with its plain centre: a colour paints the same, faster.
    content->setObjectName(QStringLiteral("tiles"));
    content->setStyleSheet(
        QStringLiteral("*{background: none;border: none;border-image: none;}"
                       "QWidget#tiles{background-color:rgb(47,47,47);}"
                       "image_preview{background-color:rgb(47,47,47);color:rgb(198,213,210);border: none;}"));
    scroll_area->setWidget(content);

    setStyleSheet(QStringLiteral(
        "border-style:solid;border-width:3px;border-image:url(:/gui/panel/border.png) 3 stretch;background: "
        "none;alternate-background-color: rgb(68, 68, 68);background-color: rgb(38, 38, 38);"));

    drop_marker = new QLabel(this);
    drop_marker->setPixmap(QPixmap(QStringLiteral(":/images/input_marker_drag_thumbs.png")));
    drop_marker->hide();
    drop_marker->setFixedSize(15, 144);
    drop_marker->setStyleSheet(QStringLiteral("border-image: none; border: none; background: none;"));

    placeholder = new placeholder_preview(this);
    placeholder->hide();
}

image_preview_list::~image_preview_list() = default;

bool image_preview_list::is_thumbnail_suffix(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("tif") ||
        suffix == QLatin1String("tiff") || suffix == QLatin1String("png");
}

int image_preview_list::tile_count() const
{
    return tile_layout->count() - 1;
}

image_preview* image_preview_list::tile_of(QLayoutItem* item) const
{
    // Only tiles, the placeholder, the drop marker and the stretch ever stand
    // in the layout, so no cast through the meta-object is needed (it costs a
    // measurable share of a drag at 10,000 tiles).
    QWidget* widget = item->widget();
    if (!widget || widget == placeholder || widget == drop_marker)
        return nullptr;
    return static_cast<image_preview*>(widget);
}

QList<image_preview*> image_preview_list::previews() const
{
    QList<image_preview*> tiles;
    tiles.reserve(tile_count());
    for (int position = 0; position < tile_count(); ++position)
        if (image_preview* tile = tile_of(tile_layout->itemAt(position)))
            tiles.append(tile);
    return tiles;
}

bool image_preview_list::shows_order(const QStringList& paths) const
{
    int next = 0;
    for (int position = 0; position < tile_count(); ++position) {
        image_preview* tile = tile_of(tile_layout->itemAt(position));
        if (!tile)
            continue;
        if (next >= paths.size() || tile->file_path() != paths.at(next))
            return false;
        ++next;
    }
    return next == paths.size();
}

QStringList image_preview_list::current_order() const
{
    QStringList order;
    for (image_preview* tile : previews())
        order.append(tile->file_path());
    return order;
}

void image_preview_list::add_preview(const QString& path, int position)
{
    if (known_paths.contains(path))
        return;
    tile_paths.append(path);
    known_paths.insert(path);
    if (position == -1 || position > tile_count())
        position = tile_count();

    auto* tile = new image_preview(QFileInfo(path).fileName(), path, is_thumbnail_suffix(path), position);
    tile_layout->insertWidget(position, tile);
    // Shown now, already near its slot, rather than by the queued show the
    // layout asks for: a tile shown at the strip's start would be painted.
    if (content->isVisible()) {
        tile->move(position * tile->width(), 0);
        tile->show();
    }
    connect(tile, &image_preview::x_clicked, this,
            [this](image_preview* clicked) { emit image_deleted(clicked->file_path()); });
    if (const auto record = tile->job_record()) {
        QPointer<image_preview_list> strip(this);
        record->on_end = [strip](bool last) {
            if (strip)
                strip->job_ended(last);
        };
    }
}

void image_preview_list::add_previews(const QStringList& paths)
{
    // Each tile shown would otherwise lay out the whole strip again.
    tile_layout->setEnabled(false);
    for (const QString& path : paths)
        add_preview(path, -1);
    tile_layout->setEnabled(true);
    tile_layout->invalidate();
}

void image_preview_list::release_tile(image_preview* tile)
{
    if (tile->waiting() && !tile->cancelled())
        tile->cancel();
    tile_layout->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
}

void image_preview_list::remove_preview(const QString& path)
{
    QList<image_preview*> tiles = previews();
    if (dragged && !not_lifted)
        tiles.append(dragged); // lifted out of the layout by a drag
    for (image_preview* tile : tiles) {
        if (tile->file_path() != path)
            continue;
        tile_paths.removeAll(path);
        known_paths.remove(path);
        if (dragged == tile)
            abandon_drag();
        release_tile(tile);
        renumber();
        return;
    }
}

void image_preview_list::remove_preview_at(int position)
{
    if (position < 0 || position >= tile_count())
        return;
    QLayoutItem* item = tile_layout->takeAt(position);
    if (image_preview* tile = tile_of(item)) {
        tile_paths.removeAll(tile->file_path());
        known_paths.remove(tile->file_path());
        if (dragged == tile)
            abandon_drag();
        release_tile(tile);
    }
    delete item;
    renumber();
}

void image_preview_list::clear()
{
    tile_paths.clear();
    known_paths.clear();
    QList<image_preview*> tiles = previews();
    if (dragged && !not_lifted)
        tiles.append(dragged); // lifted out of the layout by a drag
    abandon_drag();
    // Taken from the end, all at once: removing a widget searches the layout.
    QLayoutItem* stretch = tile_layout->takeAt(tile_layout->count() - 1);
    while (tile_layout->count() > 0)
        delete tile_layout->takeAt(tile_layout->count() - 1);
    tile_layout->addItem(stretch);
    for (image_preview* tile : tiles)
        release_tile(tile);
}

void image_preview_list::abandon_drag()
{
    if (!not_lifted) {
        tile_layout->removeWidget(placeholder);
        placeholder->hide();
        tile_layout->removeWidget(drop_marker);
        drop_marker->hide();
    }
    dragged = nullptr;
    not_lifted = true;
}

void image_preview_list::cancel_all()
{
    for (image_preview* tile : content->findChildren<image_preview*>(QString(), Qt::FindDirectChildrenOnly))
        tile->cancel();
}

void image_preview_list::set_order(const QStringList& paths)
{
    // After a drag the tiles already stand in the new order; taking them out
    // and back would lay out the whole strip once more.
    if (not_lifted && paths.size() == tile_count() && shows_order(paths))
        return;
    // Layout items are taken and put back as they are: adding a widget to a
    // layout again searches the layout for it, which costs a pass over all
    // tiles per tile.
    QLayoutItem* stretch = tile_layout->takeAt(tile_layout->count() - 1);
    QVector<QLayoutItem*> items(tile_layout->count());
    for (int position = tile_layout->count() - 1; position >= 0; --position)
        items[position] = tile_layout->takeAt(position);

    QHash<QString, QLayoutItem*> tiles;
    tiles.reserve(items.size());
    QVector<QLayoutItem*> others; // the placeholder and the marker of a drag
    for (QLayoutItem* item : items) {
        if (image_preview* tile = tile_of(item))
            tiles.insert(tile->file_path(), item);
        else
            others.append(item);
    }
    for (const QString& path : paths)
        if (QLayoutItem* item = tiles.take(path))
            tile_layout->addItem(item);
    // Tiles the list does not name keep their order behind the named ones.
    if (!tiles.isEmpty()) {
        for (QLayoutItem* item : items) {
            image_preview* tile = tile_of(item);
            if (tile && tiles.value(tile->file_path()) == item)
                tile_layout->addItem(item);
        }
    }
    for (QLayoutItem* item : others)
        tile_layout->addItem(item);
    tile_layout->addItem(stretch);
    renumber();
}

void image_preview_list::show_in_layout(QWidget* widget)
{
    // Showing a widget lays out its parent at once, and the layout change
    // asks for a pass of its own: with the layout off during the show, the
    // strip is laid out once, by the pass the change asked for.
    tile_layout->setEnabled(false);
    widget->show();
    tile_layout->setEnabled(true);
}

void image_preview_list::renumber()
{
    for (int position = 0; position < tile_count(); ++position)
        if (image_preview* tile = tile_of(tile_layout->itemAt(position)))
            tile->index_changed(position);
}

void image_preview_list::job_ended(bool last)
{
    // Only the end that brought the count to 0 is relayed, and only while no
    // job has started since: two jobs ending together report once.
    if (last && running_thumbnail_jobs.load() == 0)
        emit thumbnail_generation_done();
}

void image_preview_list::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (dragged) {
        // Another button while a tile is held changes nothing.
        if (event->buttons() & drag_button)
            return;
        // The release of the held tile never arrived: drop it first.
        if (!not_lifted)
            finish_drag();
    }
    dragged = nullptr;
    auto* tile = qobject_cast<image_preview*>(childAt(event->pos()));
    if (tile && tile != placeholder) {
        dragged = tile;
        drag_button = event->button();
        last_x = qRound(event->localPos().x());
        last_y = qRound(event->localPos().y());
        scroll_value = scroll_area->horizontalScrollBar()->value();
    }
}

void image_preview_list::mouseMoveEvent(QMouseEvent* event)
{
    if (dragged && event->buttons() != Qt::NoButton) {
        if (not_lifted) {
            order_before_drag = current_order();
            const int old_index = tile_layout->indexOf(dragged);
            tile_layout->removeWidget(dragged);
            placeholder->imitate(dragged->file_name(), dragged->index(), dragged->thumbnail_rect());
            tile_layout->insertWidget(old_index, placeholder);
            show_in_layout(placeholder);
            dragged->raise();
            not_lifted = false;
        }

        const int mouse_x = qRound(event->localPos().x());
        const int mouse_y = qRound(event->localPos().y());
        QPoint position = dragged->pos() + QPoint(mouse_x - last_x, mouse_y - last_y);
        const int value = scroll_area->horizontalScrollBar()->value();
        if (value != scroll_value) {
            position.rx() += value - scroll_value;
            scroll_value = value;
        }
        dragged->move(position);
        last_x = mouse_x;
        last_y = mouse_y;

        // The marker goes before every widget whose centre lies left of its
        // own (before equal ones too); it is moved only when that place
        // changes, since each move lays out the whole strip again.
        const int current = tile_layout->indexOf(drop_marker);
        const QPoint marker_position(scroll_area->horizontalScrollBar()->value() + last_x, last_y);
        const int marker_centre = marker_position.x() + drop_marker->width() / 2;
        int target = 0;
        for (int position = 0; position < tile_count(); ++position) {
            const QWidget* widget = tile_layout->itemAt(position)->widget();
            if (widget && widget != drop_marker && centre_x(widget) < marker_centre)
                ++target;
        }
        if (current != target) {
            if (current >= 0)
                delete tile_layout->takeAt(current);
            if (drop_marker->parentWidget() != content)
                drop_marker->setParent(content);
            drop_marker->move(marker_position);
            tile_layout->insertWidget(target, drop_marker);
            show_in_layout(drop_marker);
        }
    }
    event->accept();
}

void image_preview_list::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Nothing held, or the release of another button than the one holding it.
    if (!dragged || (event->buttons() & drag_button))
        return;
    if (not_lifted) {
        dragged = nullptr;
        return;
    }
    finish_drag();
}

void image_preview_list::finish_drag()
{
    drop_marker->hide();
    tile_layout->removeWidget(drop_marker);
    tile_layout->removeWidget(placeholder);
    placeholder->hide();

    QList<QWidget*> widgets;
    for (image_preview* tile : previews())
        widgets.append(tile);
    widgets.append(dragged);
    sort_by_centre(widgets);
    tile_layout->insertWidget(widgets.indexOf(dragged), dragged);
    renumber();
    tile_layout->invalidate();
    not_lifted = true;

    const QStringList order = current_order();
    dragged = nullptr;
    if (order != order_before_drag)
        emit preview_order_changed(order);
}
