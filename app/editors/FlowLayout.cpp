/*
 * Lays out its items in wrapping rows, and one pass of do_layout both measures (heightForWidth)
 * and places (setGeometry). A gap is the stored spacing when it is not negative. Otherwise it is
 * the parent widget's style metric or the parent layout's spacing, and failing that the style's
 * push-button spacing for each item. The layout keeps item pointers in a list that it deletes on
 * destruction. addItem shows a new widget at once, so a burst of additions costs one layout pass.
 */
#include "editors/FlowLayout.h"

// Qt
#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), horizontal_spacing(hSpacing), vertical_spacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : horizontal_spacing(hSpacing), vertical_spacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop; only the items are deleted,
    // never their widgets.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
    show_added_widget(item->widget());
}

// QLayout shows a widget added to a visible parent by a queued call, and each
// such show lays out the whole parent again: thousands of labels added at once
// took minutes. Shown here with the layout switched off, the widgets of one
// burst cost a single layout pass, which the invalidation has already
// requested; the queued show then finds the widget visible and does nothing.
void FlowLayout::show_added_widget(QWidget* widget)
{
    QWidget* parent = parentWidget();
    // Acts only on a direct child that is still hidden because it is new, not through an explicit
    // hide(), and only under a visible parent; every other case keeps QLayout's usual handling.
    if (!widget || !parent || widget->parentWidget() != parent || !parent->isVisible() || !widget->isHidden() ||
        widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    const bool was_enabled = isEnabled();
    // The earlier enabled state is restored afterwards rather than forced on.
    setEnabled(false);
    widget->show();
    setEnabled(was_enabled);
}

int FlowLayout::horizontalGap() const
{
    if (horizontal_spacing >= 0)
        return horizontal_spacing;
    // smart_spacing gives -1 without a parent, and item_gap then asks the style for each item.
    return smart_spacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalGap() const
{
    if (vertical_spacing >= 0)
        return vertical_spacing;
    return smart_spacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value gives null for an index out of range instead of asserting.
    return items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index >= 0 && index < items.size())
        return items.takeAt(index);
    return nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Measures against a zero-height rectangle at the origin; with test_only set, no item is moved
    // and only the height is used.
    return do_layout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    do_layout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest single item plus the margins, so the layout may narrow to one item per row.
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const int margin = common_margin();
    size += QSize(2 * margin, 2 * margin);
    return size;
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    // An index outside the list is clamped: -3 inserts at the front, and 99 in a list of 5
    // appends.
    items.insert(qBound(0, index, items.size()), item);
    invalidate();
}

int FlowLayout::common_margin() const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    if (left == top && top == right && right == bottom)
        return left;
    return -1;
}

int FlowLayout::item_gap(QLayoutItem* item, int stored_gap, Qt::Orientation orientation) const
{
    if (stored_gap != -1)
        return stored_gap;
    // Items without a widget (spacers, nested layouts) ask the layout's own widget.
    const QWidget* widget = item->widget() ? item->widget() : parentWidget();
    if (!widget)
        return 0;
    return widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation);
}

int FlowLayout::do_layout(const QRect& rect, bool test_only) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effectiveRect = rect.adjusted(+left, +top, -right, -bottom);
    int x = effectiveRect.x();
    int y = effectiveRect.y();
    int lineHeight = 0;

    const int stored_h = horizontalGap();
    const int stored_v = verticalGap();
    for (QLayoutItem* item : items) {
        const int spaceX = item_gap(item, stored_h, Qt::Horizontal);
        const int spaceY = item_gap(item, stored_v, Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // Wraps only when the item's right edge passes the right border and the row already holds
        // an item, so an item wider than the area still gets a row of its own. Example: area
        // 0..99, gap 6, widths 40: items go to x 0 and 46, and a third would end at 132, past 99,
        // so it starts the next row at x 0.
        if (nextX - spaceX > effectiveRect.right() && lineHeight > 0) {
            x = effectiveRect.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }

        if (!test_only)
            item->setGeometry(QRect(QPoint(x, y), hint));

        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Height from the rect's top to the bottom of the last row, plus the bottom margin; the top
    // margin is already in y.
    return y + lineHeight - rect.y() + bottom;
}

int FlowLayout::smart_spacing(QStyle::PixelMetric pm) const
{
    QObject* parent = this->parent();
    if (!parent)
        return -1;
    if (parent->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(parent);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    // A parent that is not a widget is treated as a layout, and its spacing is used.
    return static_cast<QLayout*>(parent)->spacing();
}
