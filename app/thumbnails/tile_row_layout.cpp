/*
 * Lays a row of tiles out left to right. measured() walks the items once and keeps the sums in a
 * cached sizes record, and every size query answers from that record until invalidate() clears it.
 * setGeometry() reuses the cached fixed width and count of expanding items, gives each expanding
 * item an equal share of the width left over, and moves an item only when its bounded rect differs
 * from where it already stands. Items whose widget is hidden are skipped in both passes, so they
 * take neither width nor spacing.
 */
#include "thumbnails/tile_row_layout.h"

// Qt
#include <QWidget>

// STL
#include <algorithm>

tile_row_layout::tile_row_layout(QWidget* parent) : QHBoxLayout(parent) {}

bool tile_row_layout::expands(int index) const
{
    // An item shares the extra width if it has a stretch factor or expands horizontally by itself;
    // an addStretch item has a stretch factor, so it counts here.
    return stretch(index) > 0 || (itemAt(index)->expandingDirections() & Qt::Horizontal);
}

const tile_row_layout::sizes& tile_row_layout::measured() const
{
    if (cached_valid)
        return cached;
    sizes result;
    int hint_width = 0;
    int minimum_width = 0;
    // Summed in 64 bits because item maximums are often QLAYOUTSIZE_MAX, and two of them added in
    // int would overflow; the sum is clamped back below.
    qint64 maximum_width = 0;
    int height = 0;
    // Starts at the largest layout size and only shrinks to the smallest maximum height of a
    // visible item; with no visible item it stays at QLAYOUTSIZE_MAX.
    int maximum_height = QLAYOUTSIZE_MAX;
    int visible = 0;
    for (int index = 0; index < count(); ++index) {
        QLayoutItem* item = itemAt(index);
        // A hidden widget takes no room; a stretch is empty but still counts.
        if (item->isEmpty() && item->widget())
            continue;
        // Only visible items count for spacing, so a stretch adds no gap: three tiles and a
        // stretch at spacing 6 give (3 - 1) * 6 = 12.
        if (!item->isEmpty())
            ++visible;
        const QSize hint = item->sizeHint();
        hint_width += hint.width();
        minimum_width += item->minimumSize().width();
        maximum_width += item->maximumSize().width();
        height = std::max(height, hint.height());
        if (!item->isEmpty())
            maximum_height = std::min(maximum_height, item->maximumSize().height());
        if (expands(index))
            ++result.expanding;
        else
            result.fixed_width += hint.width();
    }
    // A negative spacing() counts as 0.
    const int spacing_width = visible > 1 ? (visible - 1) * std::max(0, spacing()) : 0;
    result.fixed_width += spacing_width;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    // The spacing is folded into the margins' width, so hint, minimum and maximum each include it
    // exactly once.
    const QSize margins(left + right + spacing_width, top + bottom);
    result.hint = QSize(hint_width, height) + margins;
    result.minimum = QSize(minimum_width, height) + margins;
    // Any expanding item leaves the row unbounded in width; otherwise two tiles of maximum width
    // 145, left plus right margins of 10 and spacing 6 give 145 + 145 + 10 + 6 = 306.
    const int widest = result.expanding > 0 ? QLAYOUTSIZE_MAX
                                            : int(std::min<qint64>(QLAYOUTSIZE_MAX, maximum_width + margins.width()));
    // The height never drops below the tallest hint, even when a visible item's maximum height is
    // lower.
    result.maximum = QSize(widest, std::max(height, maximum_height) + margins.height());
    cached = result;
    cached_valid = true;
    return cached;
}

void tile_row_layout::setGeometry(const QRect& rect)
{
    // The base call stores the rect, so contentsRect() below is that rect minus the margins.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const sizes& row = measured();
    // The width left after fixed items and spacing, never negative: width 1000 with 600 fixed and
    // two expanding items gives 400, split 200 and 200.
    const int extra = std::max(0, area.width() - row.fixed_width);
    int shares_left = row.expanding;
    int extra_left = extra;
    int x = area.x();
    for (int index = 0; index < count(); ++index) {
        QLayoutItem* item = itemAt(index);
        if (item->isEmpty() && item->widget())
            continue;
        int width = item->sizeHint().width();
        if (expands(index)) {
            // Each expanding item takes what is left divided by the shares still open, so the
            // rounding remainder goes to the later items: 401 over two gives 200, then 201.
            width = extra_left / std::max(1, shares_left);
            extra_left -= width;
            --shares_left;
        }
        // Where the item already stands, setting it again would change
        // nothing but still cost a round through the widget.
        const QRect target(x, area.y(), width, area.height());
        // Compared with the rect the item ends up with once bounded by its maximum size; an item
        // with an alignment is always set again, since it need not sit at that bounded rect.
        const QRect placed(target.topLeft(), target.size().boundedTo(item->maximumSize()));
        if (item->alignment() != 0 || item->geometry() != placed)
            item->setGeometry(target);
        // Empty items such as the stretch add no spacing after themselves.
        x += width + (item->isEmpty() ? 0 : std::max(0, spacing()));
    }
}

QSize tile_row_layout::sizeHint() const
{
    return measured().hint;
}

QSize tile_row_layout::minimumSize() const
{
    return measured().minimum;
}

QSize tile_row_layout::maximumSize() const
{
    return measured().maximum;
}

Qt::Orientations tile_row_layout::expandingDirections() const
{
    // Claims horizontal space only when some item expands, so a row of fixed tiles takes no spare
    // width from its parent.
    return measured().expanding > 0 ? Qt::Horizontal : Qt::Orientations();
}

bool tile_row_layout::hasHeightForWidth() const
{
    return false;
}

void tile_row_layout::invalidate()
{
    // The next size query or setGeometry measures again from the items.
    cached_valid = false;
    QHBoxLayout::invalidate();
}
