#pragma once

// Local
#include "ost/core/misc.h"

// Qt
#include <QLayout>
#include <QPointer>
#include <QWidget>

// STL
#include <array>
#include <map>
#include <vector>

namespace ost::qt
{
class layout;

// A named cell setting: a process-wide key object with a unique id and a value
// of its type. A caller sets the value and puts the key into a property list;
// the cell reads the value when the list is applied.
struct property_key
{
    virtual ~property_key() = default;
    ost::unique_id id;
};

template <class T>
struct property : property_key
{
    property& operator=(const T& new_value)
    {
        value = new_value;
        return *this;
    }
    T value{};
};

// A key whose presence in the list is the setting.
struct property_flag : property_key
{};

using property_list = std::vector<property_key*>;

extern property<std::array<int, 4>> margin; // top, right, bottom, left
extern property<int> margin_top;
extern property<int> margin_bottom;
extern property<int> margin_left;
extern property<int> margin_right;
extern property<std::array<int, 4>> padding; // top, right, bottom, left
extern property<int> padding_top;
extern property<int> padding_bottom;
extern property<int> padding_left;
extern property<int> padding_right;
extern property<int> width;
extern property<int> height;
extern property<std::array<int, 2>> size; // width, height
extern property<QString> style;
extern property<QString> frame_style;
extern property_flag frame_transparent;
extern property<int> row_height;
extern property<int> row_span;
extern property<int> column_span;
extern property<int> column_width;
extern property_flag hidden;
extern property_flag disabled;
extern property<int> first_column_width;
extern property_flag line_break;
extern property<int> offset_x;
extern property<int> offset_y;
extern property<std::array<int, 2>> offset; // x, y
extern property_flag size_from_widget;
extern property_flag width_from_widget;

// One widget of an ost::qt::layout with its margins, paddings, fixed size,
// spans and offsets. A value: the layout keeps a copy. Its QLayoutItem
// geometry is fixed; the layout places the widget and the frame itself.
class cell : public QLayoutItem
{
public:
    explicit cell(QWidget* widget = nullptr);

    void set(const property_list& properties);
    void set(const property_list& first, const property_list& second, const property_list& third);
    void set_margins(float margin);
    void set_paddings(float padding);
    QWidget* frame() const;

    // Animated resizing of the cell's row or column in its layout; they block
    // until done. The cell must have been added.
    void animate_row_height(int target, float seconds);
    void animate_column_width(int target, float seconds);
    void animate_size(int target_column_width, int target_row_height, float seconds);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect&) override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QWidget* widget() override;

    bool span_filler = false;
    // Drawn behind the cell. A stored cell's frame belongs to its layout
    // (through the layout's parent widget once laid out) and to no other
    // stored cell; a copy of the cell only watches it.
    QPointer<QWidget> frame_widget;
    // Guarded: a content widget deleted while in the cell leaves null here.
    QPointer<QWidget> content_widget;
    float margin_left = -1;
    float margin_right = -1;
    float margin_top = -1;
    float margin_bottom = -1;
    float padding_left = 0;
    float padding_right = 0;
    float padding_top = 0;
    float padding_bottom = 0;
    float width = -1;
    float height = -1;
    int row_span = 1;
    int column_span = 1;
    int column_width = -1;
    int row_height = -1;
    int first_column_width = 0;
    int offset_x = 0;
    int offset_y = 0;
    bool line_break = false;
    int row = 0;
    int column = 0;
    ost::qt::layout* layout = nullptr;

private:
    void animate_extent(std::vector<int>& extents, int index, int target, float seconds, bool rows);
    void apply(const property_key* key);
};

// A layout that places widgets on a grid filled in reading order (or column
// by column when vertical), with fixed or automatic row heights and column
// widths that can be animated. Fill it with add or place only.
class layout : public QLayout
{
public:
    struct position
    {
        int column = 0;
        int row = 0;
        bool operator<(const position& other) const
        {
            return row != other.row ? row < other.row : column < other.column;
        }
    };

    layout(QWidget* parent, int per_line, bool vertical);
    layout(int per_line, bool vertical);
    ~layout() override;

    // Put a copy of the cell at the next free position, or at (column, row).
    // Both set layout, row and column on the caller's cell.
    void add(cell& new_cell);
    void place(cell& new_cell, int column, int row, bool filling);

    // The cell that holds widget in its layout, or null.
    static cell* cell_of(QWidget* widget);

    // Always throws: use add.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    std::map<position, cell> cells;
    std::vector<int> row_heights; // 0: automatic
    std::vector<int> column_widths; // 0: automatic
    int last_column = 0;
    int last_row = 0;
    int next_column = 0;
    int next_row = 0;
    int last_width = -1;
    int last_height = -1;
    int repeat_count = 0;
    bool vertical = false;
    int per_line = 0;

private:
    cell& cell_at(const position& at);
    void store(cell& new_cell, const position& at);
    void fill_grid();
    void grow_to(const position& at);
    void skip_occupied();
    void advance(bool line_break);
    void lay_out();
};
}
