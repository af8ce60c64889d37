/*
 * Lays widgets out on a grid of cells kept in a map keyed by position, with one width per column
 * and one height per row, where 0 takes an equal share of what the fixed sizes leave. add() puts a
 * cell at a cursor that runs along a row (down a column when vertical) and wraps after per_line
 * cells; place() puts it at a given position. Both then create span fillers and empty cells. Cell
 * settings arrive as global property keys that apply copies into the cell. Whenever Qt sets the
 * layout's geometry, lay_out moves and sizes every content and frame widget directly.
 */
#include "ost/widgets/qt_layout.h"

// Local
#include "ost/core/exception.h"
#include "ost/widgets/stylesheet.h"

// STL
#include <chrono>
#include <numeric>
#include <thread>

// Defined in this order: their ids follow the order of the key table.
ost::qt::property<std::array<int, 4>> ost::qt::margin;
ost::qt::property<int> ost::qt::margin_top;
ost::qt::property<int> ost::qt::margin_bottom;
ost::qt::property<int> ost::qt::margin_left;
ost::qt::property<int> ost::qt::margin_right;
ost::qt::property<std::array<int, 4>> ost::qt::padding;
ost::qt::property<int> ost::qt::padding_top;
ost::qt::property<int> ost::qt::padding_bottom;
ost::qt::property<int> ost::qt::padding_left;
ost::qt::property<int> ost::qt::padding_right;
ost::qt::property<int> ost::qt::width;
ost::qt::property<int> ost::qt::height;
ost::qt::property<std::array<int, 2>> ost::qt::size;
ost::qt::property<QString> ost::qt::style;
ost::qt::property<QString> ost::qt::frame_style;
// A property_flag carries no value: apply only matches its id and then sets a field, hides or
// disables the content, or copies the content's size.
ost::qt::property_flag ost::qt::frame_transparent;
ost::qt::property<int> ost::qt::row_height;
ost::qt::property<int> ost::qt::row_span;
ost::qt::property<int> ost::qt::column_span;
ost::qt::property<int> ost::qt::column_width;
ost::qt::property_flag ost::qt::hidden;
ost::qt::property_flag ost::qt::disabled;
ost::qt::property<int> ost::qt::first_column_width;
ost::qt::property_flag ost::qt::line_break;
ost::qt::property<int> ost::qt::offset_x;
ost::qt::property<int> ost::qt::offset_y;
ost::qt::property<std::array<int, 2>> ost::qt::offset;
ost::qt::property_flag ost::qt::size_from_widget;
ost::qt::property_flag ost::qt::width_from_widget;

namespace
{
// Content widget -> the stored cell that holds it. Entries go when the widget
// or the layout goes.
std::map<QWidget*, ost::qt::cell*>& widget_registry()
{
    // Holds pointers into the layouts' cell maps; std::map nodes keep their address when others
    // are inserted, so an entry stays usable until it is erased on widget destruction or with its
    // layout.
    static std::map<QWidget*, ost::qt::cell*> registry;
    return registry;
}

// The layout reacts to its parent's size: a window one pixel taller and back
// makes every layout in it run again.
void nudge(QWidget* window, bool repaint)
{
    if (!window)
        return;
    const QSize size = window->size();
    window->resize(size.width(), size.height() + 1);
    window->resize(size);
    if (repaint)
        window->repaint();
}

QWidget* window_of(const ost::qt::layout* grid)
{
    // Null when there is no layout or it has no parent widget, which makes nudge do nothing.
    return grid && grid->parentWidget() ? grid->parentWidget()->window() : nullptr;
}

int& entry(std::vector<int>& sizes, int index)
{
    // Pads with zeros (automatic size) up to index: with 2 entries and index 4 the vector grows to
    // 5 and entry 4 is returned as 0.
    if (index >= int(sizes.size()))
        sizes.resize(size_t(index) + 1, 0);
    return sizes[size_t(index)];
}

bool passed(int start, int target, int now)
{
    // True once now has reached or crossed target coming from start: going from 100 towards 40,
    // now 36 has passed; going from 40 towards 100, now 104 has.
    return start > target ? now <= target : now >= target;
}

void sleep_one_frame()
{
    // 40 ms is one of the 25 frames a second the animation steps assume; the sleep blocks the
    // calling thread for the whole animation.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

bool explicitly_hidden(const QWidget* widget)
{
    // A widget hidden through hide() carries the explicit show/hide flag; one merely not shown yet
    // does not, so lay_out may still show it.
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
}

// ---------------------------------------------------------------------------- cell

ost::qt::cell::cell(QWidget* widget) : frame_widget(new QWidget), content_widget(widget) {}

// Keys apply in list order, so a later key wins: margin followed by margin_top sets all four sides
// and then replaces the top; null keys are skipped.
void ost::qt::cell::set(const property_list& properties)
{
    for (const property_key* key : properties)
        if (key)
            apply(key);
}

void ost::qt::cell::set(const property_list& first, const property_list& second, const property_list& third)
{
    set(first);
    set(second);
    set(third);
}

void ost::qt::cell::apply(const property_key* key)
{
    // Each key is matched by id against the global property objects, and the value those objects
    // hold when apply runs is copied, with sizes converted to float.
    const int id = key->id.id;
    QWidget* content = content_widget.data();
    // Four-value properties go top, right, bottom, left: margin {1,2,3,4} gives top 1, right 2,
    // bottom 3, left 4.
    if (ost::qt::margin.id == id) {
        margin_top = float(ost::qt::margin.value[0]);
        margin_right = float(ost::qt::margin.value[1]);
        margin_bottom = float(ost::qt::margin.value[2]);
        margin_left = float(ost::qt::margin.value[3]);
    } else if (ost::qt::margin_top.id == id)
        margin_top = float(ost::qt::margin_top.value);
    else if (ost::qt::margin_bottom.id == id)
        margin_bottom = float(ost::qt::margin_bottom.value);
    else if (ost::qt::margin_left.id == id)
        margin_left = float(ost::qt::margin_left.value);
    else if (ost::qt::margin_right.id == id)
        margin_right = float(ost::qt::margin_right.value);
    else if (ost::qt::padding.id == id) {
        padding_top = float(ost::qt::padding.value[0]);
        padding_right = float(ost::qt::padding.value[1]);
        padding_bottom = float(ost::qt::padding.value[2]);
        padding_left = float(ost::qt::padding.value[3]);
    } else if (ost::qt::padding_top.id == id)
        padding_top = float(ost::qt::padding_top.value);
    else if (ost::qt::padding_bottom.id == id)
        padding_bottom = float(ost::qt::padding_bottom.value);
    else if (ost::qt::padding_left.id == id)
        padding_left = float(ost::qt::padding_left.value);
    else if (ost::qt::padding_right.id == id)
        padding_right = float(ost::qt::padding_right.value);
    else if (ost::qt::width.id == id)
        width = float(ost::qt::width.value);
    else if (ost::qt::height.id == id)
        height = float(ost::qt::height.value);
    else if (ost::qt::size.id == id) {
        // Besides the cell's width and height, size fixes the content widget's size at once.
        width = float(ost::qt::size.value[0]);
        height = float(ost::qt::size.value[1]);
        if (content)
            content->setFixedSize(ost::qt::size.value[0], ost::qt::size.value[1]);
    } else if (ost::qt::style.id == id) {
        if (content) {
            // The widget's sheet is taken as a plain list of declarations.
            ost::qt::stylesheet sheet;
            sheet.set((content->styleSheet() + ost::qt::style.value).toStdString());
            sheet.apply(content);
        }
    } else if (ost::qt::frame_style.id == id && frame_widget)
        frame_widget->setStyleSheet(frame_widget->styleSheet() + ost::qt::frame_style.value);
    else if (ost::qt::frame_transparent.id == id && frame_widget)
        frame_widget->setStyleSheet(frame_widget->styleSheet() +
                                    QStringLiteral("background-color:none;background-image:none;"));
    else if (ost::qt::row_height.id == id)
        row_height = ost::qt::row_height.value;
    else if (ost::qt::row_span.id == id)
        row_span = ost::qt::row_span.value;
    else if (ost::qt::column_span.id == id)
        column_span = ost::qt::column_span.value;
    else if (ost::qt::column_width.id == id)
        column_width = ost::qt::column_width.value;
    else if (ost::qt::hidden.id == id) {
        // Content hidden here counts as explicitly hidden, so lay_out leaves it hidden.
        if (content)
            content->hide();
    } else if (ost::qt::disabled.id == id) {
        if (content)
            content->setEnabled(false);
    } else if (ost::qt::first_column_width.id == id)
        first_column_width = ost::qt::first_column_width.value;
    else if (ost::qt::line_break.id == id)
        line_break = true;
    else if (ost::qt::offset_x.id == id)
        offset_x = ost::qt::offset_x.value;
    else if (ost::qt::offset_y.id == id)
        offset_y = ost::qt::offset_y.value;
    else if (ost::qt::offset.id == id) {
        offset_x = ost::qt::offset.value[0];
        offset_y = ost::qt::offset.value[1];
    } else if (ost::qt::size_from_widget.id == id) {
        // Copies the content's size at the moment the key is applied, so the widget needs its size
        // before this key runs.
        if (content) {
            width = float(content->width());
            height = float(content->height());
        }
    } else if (ost::qt::width_from_widget.id == id) {
        if (content) {
            // As size_from_widget, and the content width also becomes this cell's
            // first_column_width, which lay_out uses in place of the first spanned column's width.
            first_column_width = content->width();
            width = float(content->width());
            height = float(content->height());
        }
    }
}

void ost::qt::cell::set_margins(float value)
{
    // In lay_out a negative margin counts as unset, which centres or anchors fixed-size content
    // differently.
    margin_left = margin_right = margin_top = margin_bottom = value;
}

void ost::qt::cell::set_paddings(float value)
{
    padding_left = padding_right = padding_top = padding_bottom = value;
}

QWidget* ost::qt::cell::frame() const
{
    return frame_widget;
}

void ost::qt::cell::animate_row_height(int target, float seconds)
{
    // A cell with a negative row animates the row of the layout's last placed cell instead.
    if (layout)
        animate_extent(layout->row_heights, row < 0 ? layout->last_row : row, target, seconds, true);
}

void ost::qt::cell::animate_column_width(int target, float seconds)
{
    if (layout)
        animate_extent(layout->column_widths, column < 0 ? layout->last_column : column, target, seconds, false);
}

// Steps one row height (rows) or column width towards target, 25 steps a
// second, laying the window out again after each.
void ost::qt::cell::animate_extent(std::vector<int>& extents, int index, int target, float seconds, bool rows)
{
    QWidget* window = window_of(layout);
    entry(extents, index);
    const int start = extents[size_t(index)];
    if (start == target)
        return;
    if (seconds > 0) {
        // Example: 100 to 40 over 0.5 s gives step int(60 / 0.5 / 25) = 4 and 12 steps, ending at
        // 52 before the final assignment sets 40.
        const int step = int(float(start - target) / seconds / 25.0f);
        const int steps = int(25.0f * seconds);
        for (int i = 0; i < steps; ++i) {
            int& current = extents[size_t(index)];
            current -= step;
            // Stops before drawing a frame that would reach or cross the target; the exact target
            // is set after the loop.
            if (passed(start, target, current))
                break;
            // Row animations repaint the window after each step; column animations only resize it.
            nudge(window, rows);
            sleep_one_frame();
        }
    }
    extents[size_t(index)] = target;
    // Marks the layout dirty so the final nudge lays it out with the target value.
    layout->invalidate();
    nudge(window, rows);
}

void ost::qt::cell::animate_size(int target_column_width, int target_row_height, float seconds)
{
    if (!layout)
        return;
    QWidget* window = window_of(layout);
    // Negative cell positions fall back to the layout's last placed column and row.
    const int column_index = column < 0 ? layout->last_column : column;
    const int row_index = row < 0 ? layout->last_row : row;
    entry(layout->column_widths, column_index);
    entry(layout->row_heights, row_index);
    const int start_width = layout->column_widths[size_t(column_index)];
    const int start_height = layout->row_heights[size_t(row_index)];
    if (start_width == target_column_width || start_height == target_row_height)
        return;
    if (seconds > 0) {
        const int width_step = int(float(start_width - target_column_width) / seconds / 25.0f);
        const int height_step = int(float(start_height - target_row_height) / seconds / 25.0f);
        const int steps = int(25.0f * seconds);
        for (int i = 0; i < steps; ++i) {
            int& current_width = layout->column_widths[size_t(column_index)];
            int& current_height = layout->row_heights[size_t(row_index)];
            current_width -= width_step;
            current_height -= height_step;
            // The loop ends as soon as either extent reaches its target; both are then set
            // exactly.
            if (passed(start_width, target_column_width, current_width) ||
                passed(start_height, target_row_height, current_height))
                break;
            nudge(window, false);
            sleep_one_frame();
        }
    }
    layout->column_widths[size_t(column_index)] = target_column_width;
    layout->row_heights[size_t(row_index)] = target_row_height;
    layout->invalidate();
    nudge(window, false);
}

// lay_out moves and sizes the content and frame widgets itself, so the cell's own QLayoutItem
// geometry is unused: setGeometry ignores its rect and every size query reports a constant 100 by
// 100.
QSize ost::qt::cell::sizeHint() const
{
    return QSize(100, 100);
}

QSize ost::qt::cell::minimumSize() const
{
    return QSize(100, 100);
}

QSize ost::qt::cell::maximumSize() const
{
    return QSize(100, 100);
}

Qt::Orientations ost::qt::cell::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void ost::qt::cell::setGeometry(const QRect&) {}

QRect ost::qt::cell::geometry() const
{
    return QRect(0, 0, 100, 100);
}

bool ost::qt::cell::isEmpty() const
{
    // Cells holding content or filling a span count as items; empty cells created by cell_at do
    // not, matching count and itemAt.
    return !span_filler && !content_widget;
}

QWidget* ost::qt::cell::widget()
{
    return content_widget.data();
}

// ---------------------------------------------------------------------------- layout

ost::qt::layout::layout(QWidget* parent, int per_line, bool vertical)
    : QLayout(parent), vertical(vertical), per_line(per_line)
{}

// per_line 0 never wraps; vertical fills columns top to bottom instead of rows left to right.
ost::qt::layout::layout(int per_line, bool vertical) : QLayout(), vertical(vertical), per_line(per_line) {}

ost::qt::layout::~layout()
{
    // Registry entries point into this layout's cells, which die with it, so they are dropped
    // first.
    auto& registry = widget_registry();
    for (auto entry = registry.begin(); entry != registry.end();)
        entry = entry->second->layout == this ? registry.erase(entry) : std::next(entry);
    // Frames never laid out have no Qt parent yet; each has one stored cell.
    for (auto& [at, stored] : cells)
        if (stored.frame_widget && !stored.frame_widget->parent())
            delete stored.frame_widget.data();
}

ost::qt::cell* ost::qt::layout::cell_of(QWidget* widget)
{
    auto& registry = widget_registry();
    const auto found = registry.find(widget);
    // The registered cell may since have been replaced by another cell at the same position; a
    // pointer is returned only while it still holds this widget.
    if (found == registry.end() || found->second->content_widget.data() != widget)
        return nullptr;
    return found->second;
}

ost::qt::cell& ost::qt::layout::cell_at(const position& at)
{
    auto found = cells.find(at);
    if (found == cells.end()) {
        // Looking up a free position inserts an empty cell there, marked with this layout and the
        // position, and returns it.
        cell empty;
        empty.layout = this;
        empty.column = at.column;
        empty.row = at.row;
        found = cells.emplace(at, empty).first;
    }
    return found->second;
}

void ost::qt::layout::store(cell& new_cell, const position& at)
{
    // The same cell stored twice must not share one frame: replacing either
    // copy would free the frame the other still draws.
    QWidget* frame = new_cell.frame_widget.data();
    if (!frame)
        frame = new QWidget;
    for (const auto& [other_at, other] : cells) {
        // Example: calling add twice with the same cell object hands the second call the first
        // position's frame, so a new frame copying its style sheet is made.
        if (!(other_at.column == at.column && other_at.row == at.row) && other.frame_widget == frame) {
            auto* own_frame = new QWidget;
            own_frame->setStyleSheet(frame->styleSheet());
            frame = own_frame;
            break;
        }
    }

    auto found = cells.find(at);
    if (found == cells.end())
        found = cells.emplace(at, new_cell).first;
    else {
        // The replaced cell's frame would otherwise stay behind, unowned or
        // as a stray child of the parent.
        QWidget* old_frame = found->second.frame_widget.data();
        // Assignment keeps the map node, so registry pointers to it now see the new cell; cell_of
        // checks the content to tell them apart.
        found->second = new_cell;
        if (old_frame && old_frame != frame) {
            // A parented frame is hidden at once and deleted later from the event loop; an
            // unparented one has no other owner and is deleted now.
            if (old_frame->parent()) {
                old_frame->hide();
                old_frame->deleteLater();
            } else
                delete old_frame;
        }
    }
    found->second.frame_widget = frame;
    // The caller's cell gets the frame too, which is what lets a second store of the same object
    // detect the sharing above.
    new_cell.frame_widget = frame;

    if (QWidget* content = new_cell.content_widget.data()) {
        // The registry points at the stored copy, not at the caller's cell.
        widget_registry()[content] = &found->second;
        // Each store connects again; a later handler for the same widget finds nothing to erase
        // and does nothing.
        connect(content, &QObject::destroyed, this, [content] {
            auto& registry = widget_registry();
            const auto entry = registry.find(content);
            if (entry != registry.end())
                registry.erase(entry);
        });
    }
}

void ost::qt::layout::grow_to(const position& at)
{
    // Negative positions are skipped; others widen the size vectors with automatic (0) entries.
    if (at.column >= 0)
        entry(column_widths, at.column);
    if (at.row >= 0)
        entry(row_heights, at.row);
}

void ost::qt::layout::advance(bool line_break)
{
    // A line break starts the next row (or column when vertical) regardless of per_line.
    if (line_break) {
        if (!vertical) {
            next_column = 0;
            ++next_row;
        } else {
            next_row = 0;
            ++next_column;
        }
        return;
    }
    if (!vertical) {
        ++next_column;
        // Example: with per_line 3, horizontal, the cursor visits (0,0), (1,0), (2,0), then column
        // 3 wraps to (0,1).
        if (per_line != 0 && next_column >= per_line) {
            next_column = 0;
            ++next_row;
        }
    } else {
        ++next_row;
        if (per_line != 0 && next_row >= per_line) {
            next_row = 0;
            ++next_column;
        }
    }
}

void ost::qt::layout::skip_occupied()
{
    for (;;) {
        // cell_at inserts an empty entry at each position probed; the walk stops at the first one
        // without content or span filler.
        const cell& at = cell_at({next_column, next_row});
        if (!at.content_widget && !at.span_filler)
            return;
        advance(false);
    }
}

void ost::qt::layout::add(cell& new_cell)
{
    // Content is reparented at once when the layout has a parent widget; otherwise lay_out
    // reparents it on its first pass.
    if (QWidget* content = new_cell.content_widget.data(); content && parentWidget())
        content->setParent(parentWidget());
    new_cell.layout = this;
    skip_occupied();
    const position at{next_column, next_row};
    new_cell.column = at.column;
    new_cell.row = at.row;
    // The caller's cell is updated with its position, layout and frame, so it mirrors what was
    // stored.
    store(new_cell, at);
    // fill_grid runs place, which moves last_column and last_row, so they are set only after it.
    fill_grid();
    last_column = at.column;
    last_row = at.row;
    grow_to(at);
    // A positive column_width or row_height resizes the whole column or row, for every cell in it,
    // replacing any earlier value.
    if (new_cell.column_width > 0)
        column_widths[size_t(last_column)] = new_cell.column_width;
    if (new_cell.row_height > 0)
        row_heights[size_t(last_row)] = new_cell.row_height;
    advance(new_cell.line_break);
    // Leaves the cursor on a free position, past any span fillers this cell just created.
    skip_occupied();
    invalidate();
}

void ost::qt::layout::place(cell& new_cell, int column, int row, bool filling)
{
    if (QWidget* content = new_cell.content_widget.data(); content && parentWidget())
        content->setParent(parentWidget());
    new_cell.layout = this;
    new_cell.column = column;
    new_cell.row = row;
    store(new_cell, {column, row});
    // fill_grid places its fillers with filling set, which keeps it from calling itself again and
    // from invalidating once per filler.
    if (!filling)
        fill_grid();
    last_column = column;
    last_row = row;
    grow_to({column, row});
    if (!filling)
        invalidate();
}

void ost::qt::layout::fill_grid()
{
    std::vector<position> spanned;
    // Example: a cell at (1,0) spanning 2 columns and 2 rows yields (1,1), (2,0) and (2,1); its
    // own position is left out.
    for (const auto& [at, stored] : cells)
        for (int column_offset = 0; column_offset < stored.column_span; ++column_offset)
            for (int row_offset = 0; row_offset < stored.row_span; ++row_offset)
                if (column_offset != 0 || row_offset != 0)
                    spanned.push_back({at.column + column_offset, at.row + row_offset});
    // Positions are gathered first because place changes the map being walked; an existing filler
    // is kept, and any other cell there is replaced.
    for (const position& at : spanned) {
        const auto found = cells.find(at);
        if (found != cells.end() && found->second.span_filler)
            continue;
        cell filler;
        filler.span_filler = true;
        place(filler, at.column, at.row, true);
    }

    // Every position inside the size vectors that has no entry gets an empty cell.
    for (int column = 0; column < int(column_widths.size()); ++column)
        for (int row = 0; row < int(row_heights.size()); ++row)
            if (cells.find({column, row}) == cells.end()) {
                cell empty;
                place(empty, column, row, true);
            }
}

void ost::qt::layout::addItem(QLayoutItem* item)
{
    // QLayout::addWidget hands over a fresh item.
    delete item;
    // The throw makes addWidget and the other QLayout paths unusable; cells enter only through add
    // or place.
    throw ost::exception("This layout works different. Use add() instead.");
}

int ost::qt::layout::count() const
{
    // Only cells with content or a span filler are items for Qt.
    int counted = 0;
    for (const auto& [at, stored] : cells)
        if (stored.content_widget || stored.span_filler)
            ++counted;
    return counted;
}

QLayoutItem* ost::qt::layout::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (const auto& [at, stored] : cells)
        if (stored.content_widget || stored.span_filler) {
            // Items are numbered in the map's key order, skipping empty cells, the same walk count
            // uses.
            if (index == 0)
                return const_cast<cell*>(&stored);
            --index;
        }
    return nullptr;
}

QLayoutItem* ost::qt::layout::takeAt(int)
{
    // Nothing is ever taken out: cells stay owned by the map.
    return nullptr;
}

Qt::Orientations ost::qt::layout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

QSize ost::qt::layout::minimumSize() const
{
    // Automatic sizes count 0 here but 20 in sizeHint: widths {100,0,0} give a minimum width of
    // 100 and a hinted width of 140.
    return QSize(std::accumulate(column_widths.begin(), column_widths.end(), 0),
                 std::accumulate(row_heights.begin(), row_heights.end(), 0));
}

QSize ost::qt::layout::sizeHint() const
{
    auto sum = [](const std::vector<int>& sizes) {
        int total = 0;
        for (int size : sizes)
            total += size == 0 ? 20 : size;
        return total;
    };
    return QSize(sum(column_widths), sum(row_heights));
}

void ost::qt::layout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Qt's geometry call is where the widgets get placed.
    lay_out();
}

void ost::qt::layout::lay_out()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;

    // The layout fills its parent. Placing widgets can ask for another pass at
    // the same size; at most five passes run in a row.
    const int parent_width = parent->width();
    const int parent_height = parent->height();
    // Example: a new size sets repeat_count to 0; passes at that size raise it to 1, 2, 3 and 4,
    // and the next one returns at once.
    if (parent_width == last_width && parent_height == last_height) {
        if (repeat_count > 3)
            return;
        ++repeat_count;
    } else {
        repeat_count = 0;
        last_width = parent_width;
        last_height = parent_height;
    }

    auto automatic_share = [](const std::vector<int>& sizes, int total) {
        int fixed = 0;
        int automatic = 0;
        for (int size : sizes) {
            fixed += size;
            automatic += size == 0 ? 1 : 0;
        }
        // Example: width 500 with columns {100,0,0} gives (500 - 100) / 2 = 200 per automatic
        // column; fixed sizes larger than the parent make the share negative.
        return automatic > 0 ? double(total - fixed) / automatic : 0.0;
    };
    const double column_share = automatic_share(column_widths, parent_width);
    const double row_share = automatic_share(row_heights, parent_height);
    auto column_size = [&](int column) {
        // Columns or rows past the vectors add 0, so a span running off the grid gains nothing for
        // them.
        if (column < 0 || column >= int(column_widths.size()))
            return 0.0;
        return column_widths[size_t(column)] == 0 ? column_share : double(column_widths[size_t(column)]);
    };
    auto row_size = [&](int row) {
        if (row < 0 || row >= int(row_heights.size()))
            return 0.0;
        return row_heights[size_t(row)] == 0 ? row_share : double(row_heights[size_t(row)]);
    };

    // Rules of one axis: returns the content's start and length.
    auto place_on_axis = [](double cursor, double spanned, float margin_before, float margin_after,
                            float padding_before, float padding_after, float fixed, double& start, double& length) {
        const bool before_set = margin_before >= 0;
        const bool after_set = margin_after >= 0;
        // Without a fixed size the content fills the span less the margins that are set (negative
        // means unset) and both paddings.
        if (fixed < 0) {
            start = cursor + (before_set ? margin_before : 0) + padding_before;
            length = spanned - (before_set ? margin_before : 0) - (after_set ? margin_after : 0) - padding_before -
                padding_after;
            return;
        }
        length = fixed;
        // With a fixed size and no margins it is centred (span 200, size 50, cursor 0 gives start
        // 75); only margin_after anchors it to the end (margin 10 gives 140); only margin_before
        // anchors it to the start; both set start it at the cursor.
        if (!before_set && !after_set)
            start = 0.5 * spanned - 0.5 * fixed + cursor;
        else if (!before_set)
            start = cursor + spanned - fixed - margin_after;
        else if (!after_set)
            start = cursor + margin_before;
        else
            start = cursor;
    };

    const bool parent_visible = parent->isVisible();
    double y_cursor = 0;
    // Rows and columns are walked only within the size vectors, so cells outside them are not
    // placed.
    for (int row = 0; row < int(row_heights.size()); ++row) {
        double x_cursor = 0;
        for (int column = 0; column < int(column_widths.size()); ++column) {
            const auto found = cells.find({column, row});
            if (found == cells.end())
                continue;
            cell& placed = found->second;

            double spanned_width = 0;
            for (int i = 0; i < placed.column_span; ++i)
                spanned_width +=
                    i == 0 && placed.first_column_width > 0 ? placed.first_column_width : column_size(column + i);
            double spanned_height = 0;
            for (int i = 0; i < placed.row_span; ++i)
                spanned_height += row_size(row + i);

            double x = 0, content_width = 0, y = 0, content_height = 0;
            place_on_axis(x_cursor, spanned_width, placed.margin_left, placed.margin_right, placed.padding_left,
                          placed.padding_right, placed.width, x, content_width);
            place_on_axis(y_cursor, spanned_height, placed.margin_top, placed.margin_bottom, placed.padding_top,
                          placed.padding_bottom, placed.height, y, content_height);

            QWidget* content = placed.content_widget.data();
            if (content) {
                // Offsets shift the content only; the frame stays where the margins put it.
                content->move(int(placed.offset_x + x), int(placed.offset_y + y));
                content->setFixedSize(qMax(0, int(content_width)), qMax(0, int(content_height)));
            }
            if (QWidget* frame = placed.frame_widget.data()) {
                // The frame wraps the content plus its paddings.
                frame->move(int(x - placed.padding_left), int(y - placed.padding_top));
                frame->setFixedSize(qMax(0, int(content_width + placed.padding_left + placed.padding_right)),
                                    qMax(0, int(content_height + placed.padding_top + placed.padding_bottom)));
                frame->setParent(parent);
                // Reparenting hides a widget; one added to a visible parent must show.
                if (parent_visible && frame->isHidden() && !(content && explicitly_hidden(content)))
                    frame->show();
            }
            if (content) {
                content->setParent(parent);
                // raise keeps the content above its frame, which has the same parent.
                content->raise();
                if (parent_visible && content->isHidden() && !explicitly_hidden(content))
                    content->show();
                // The column cursor moves only past cells with content, by their full spanned
                // width, so span fillers and cells without content add nothing.
                x_cursor += spanned_width;
            }
        }
        // Rows always advance by their own height, whatever a cell in them spans.
        y_cursor += row_size(row);
    }
}
