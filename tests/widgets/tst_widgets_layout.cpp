// The grid layout with its cells and keys, the foldable layout section and
// the foldable panel.

// Local
#include "ost/core/exception.h"
#include "ost/widgets/qt_layout.h"
#include "ost/widgets/qt_widget_fold.h"
#include "ost/widgets/widget_fold.h"

// Qt
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

// STL
#include <functional>

using cell_setup = std::function<void(ost::qt::cell&)>;
// Registers the setup callback type so that geometry_data can carry a lambda per row in a QTest
// column.
Q_DECLARE_METATYPE(cell_setup)

namespace
{
// A push button with a chosen preferred width.
class sized_button : public QPushButton
{
public:
    explicit sized_button(int preferred_width) : QPushButton(QStringLiteral("mine")), preferred_width(preferred_width)
    {}
    // The fixed 20 px height keeps the hint independent of the style; only the width is chosen.
    QSize sizeHint() const override { return QSize(preferred_width, 20); }

private:
    int preferred_width;
};

// Returns the widget's geometry in parent coordinates, the same frame the layout assigns.
QRect content_rect(const QWidget* widget)
{
    return QRect(widget->pos(), widget->size());
}
}

class tst_widgets_layout : public QObject
{
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ grid layout

    void cells_fill_in_reading_order_data()
    {
        // per_line is the number of cells per row, or per column when vertical is true. Each
        // expected QPoint is (column, row) of the cell as added.
        QTest::addColumn<int>("per_line");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QList<QPoint>>("positions"); // (column, row)
        QTest::newRow("two per row") << 2 << false << QStringList{"", "", ""} << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}};
        QTest::newRow("two per column") << 2 << true << QStringList{"", "", ""}
                                        << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}};
        // A two-column span fills row 0 when there are two per line, so the next cell wraps to
        // (0,1).
        QTest::newRow("span fills") << 2 << false << QStringList{"span2", ""} << QList<QPoint>{{0, 0}, {0, 1}};
        // per_line 0 never wraps. The break cell still takes (1,0), and the cell after it starts
        // the next row at (0,1).
        QTest::newRow("line break without wrap")
            << 0 << false << QStringList{"", "break", "", ""} << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // The two-row span occupies (0,0) and (0,1). The third cell therefore skips (0,1) and
        // lands at (1,1).
        QTest::newRow("row span") << 2 << false << QStringList{"rows2", "", ""}
                                  << QList<QPoint>{{0, 0}, {1, 0}, {1, 1}};
    }

    void cells_fill_in_reading_order()
    {
        QFETCH(int, per_line);
        QFETCH(bool, vertical);
        QFETCH(QStringList, cells);
        QFETCH(QList<QPoint>, positions);
        QWidget parent;
        auto* grid = new ost::qt::layout(&parent, per_line, vertical);
        QList<QPoint> seen;
        for (const QString& kind : cells) {
            ost::qt::cell cell(new QLabel(QStringLiteral("x")));
            if (kind == "span2") {
                // Keys such as column_span hold global values. The value is assigned just before
                // set reads it, so every row sets its own.
                ost::qt::column_span = 2;
                cell.set({&ost::qt::column_span});
            } else if (kind == "rows2") {
                ost::qt::row_span = 2;
                cell.set({&ost::qt::row_span});
            } else if (kind == "break")
                cell.set({&ost::qt::line_break});
            // add writes the cell's column, row and layout back into the caller's cell. It also
            // reparents the content widget to the layout's parent widget, which the next checks
            // confirm.
            grid->add(cell);
            seen << QPoint(cell.column, cell.row);
            QCOMPARE(cell.layout, grid);
            QCOMPARE(cell.content_widget->parentWidget(), &parent);
        }
        QCOMPARE(seen, positions);
        // The position covered by the span holds a cell marked span_filler.
        if (cells.first() == "span2")
            QVERIFY(grid->cells.at({1, 0}).span_filler);
    }

    void geometry_data()
    {
        QTest::addColumn<cell_setup>("setup");
        QTest::addColumn<QRect>("content");
        QTest::addColumn<QRect>("frame");
        // Parent 300 x 100, column widths {0, 100}: the automatic column is 200 wide.
        QTest::newRow("margins 10") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::margin_left = 10;
            ost::qt::margin_right = 10;
            cell.set({&ost::qt::margin_left, &ost::qt::margin_right});
        }) << QRect(10, 0, 180, 100) << QRect(10, 0, 180, 100);
        // A fixed width with no margin is centred: (200 - 50) / 2 = 75.
        QTest::newRow("fixed width centred") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::width = 50;
            cell.set({&ost::qt::width});
        }) << QRect(75, 0, 50, 100) << QRect(75, 0, 50, 100);
        // A right margin alone aligns to the right: 200 - 5 - 50 = 145.
        QTest::newRow("fixed width right") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::width = 50;
            ost::qt::margin_right = 5;
            cell.set({&ost::qt::width, &ost::qt::margin_right});
        }) << QRect(145, 0, 50, 100) << QRect(145, 0, 50, 100);
        // A left margin alone aligns to the left at that margin, 7.
        QTest::newRow("fixed width left") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::width = 50;
            ost::qt::margin_left = 7;
            cell.set({&ost::qt::width, &ost::qt::margin_left});
        }) << QRect(7, 0, 50, 100) << QRect(7, 0, 50, 100);
        QTest::newRow("fixed size both margins") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::margin = {3, 4, 5, 6};
            ost::qt::size = {50, 20};
            cell.set({&ost::qt::margin, &ost::qt::size});
        }) << QRect(0, 0, 50, 20) << QRect(0, 0, 50, 20);
        // A fixed height is centred the same way: (100 - 40) / 2 = 30.
        QTest::newRow("vertically centred") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::height = 40;
            cell.set({&ost::qt::height});
        }) << QRect(0, 30, 200, 40) << QRect(0, 30, 200, 40);
        // The padding order is top, right, bottom, left. Content goes to x 4 and y 1, with width
        // 200 - 4 - 2 = 194 and height 100 - 1 - 3 = 96, while the frame keeps the whole cell.
        QTest::newRow("paddings") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::padding = {1, 2, 3, 4};
            cell.set({&ost::qt::padding});
        }) << QRect(4, 1, 194, 96) << QRect(0, 0, 200, 100);
        // The offset shifts the content by (3,2) at full size, and the frame stays at the origin.
        QTest::newRow("offset moves the content only") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::offset = {3, 2};
            cell.set({&ost::qt::offset});
        }) << QRect(3, 2, 200, 100) << QRect(0, 0, 200, 100);
        // first_column_width overrides the automatic 200 and gives 120.
        QTest::newRow("first column width") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::first_column_width = 120;
            cell.set({&ost::qt::first_column_width});
        }) << QRect(0, 0, 120, 100) << QRect(0, 0, 120, 100);
        // A span over both columns adds their widths: 200 + 100 = 300.
        QTest::newRow("spanning both columns") << cell_setup([](ost::qt::cell& cell) {
            ost::qt::column_span = 2;
            cell.set({&ost::qt::column_span});
        }) << QRect(0, 0, 300, 100) << QRect(0, 0, 300, 100);
    }

    void geometry()
    {
        QFETCH(cell_setup, setup);
        QFETCH(QRect, content);
        QFETCH(QRect, frame);
        QWidget parent;
        parent.resize(300, 100);
        auto* grid = new ost::qt::layout(&parent, 2, false);
        auto* widget = new QLabel(QStringLiteral("content"));
        ost::qt::cell cell(widget);
        setup(cell);
        grid->add(cell);
        // The widths are set after add and before the layout pass; 0 marks the automatic column.
        grid->column_widths = {0, 100};
        grid->setGeometry(QRect(0, 0, 300, 100));
        QCOMPARE(content_rect(widget), content);
        QCOMPARE(content_rect(cell.frame()), frame);
        QCOMPARE(cell.frame()->parentWidget(), &parent);
    }

    void x_cursor_moves_past_widgets_only()
    {
        QWidget parent;
        parent.resize(300, 50);
        auto* grid = new ost::qt::layout(&parent, 3, false);
        auto* first = new QLabel(QStringLiteral("a"));
        auto* second = new QLabel(QStringLiteral("b"));
        ost::qt::cell first_cell(first);
        ost::qt::cell second_cell(second);
        grid->add(first_cell);
        grid->add(second_cell);
        grid->column_widths = {100, 50, 0};
        // Even with an empty rectangle, the results follow the parent's 300 x 50: the second
        // widget starts where the first ends (100), and the empty third column does not matter.
        grid->setGeometry(QRect());
        QCOMPARE(content_rect(first), QRect(0, 0, 100, 50));
        QCOMPARE(content_rect(second), QRect(100, 0, 50, 50));
    }

    void sizes_of_the_layout()
    {
        // With no parent and a single column: each fixed row counts toward the minimum, which
        // gives 0 x 30. In the hint, the automatic row and the automatic column each count 20,
        // which gives 20 x (30 + 20) = 20 x 50.
        ost::qt::layout grid(1, false);
        grid.row_heights = {0, 30};
        grid.column_widths = {0};
        QCOMPARE(grid.minimumSize(), QSize(0, 30));
        QCOMPARE(grid.sizeHint(), QSize(20, 50));
        QCOMPARE(grid.expandingDirections(), Qt::Horizontal | Qt::Vertical);
    }

    void at_one_size_at_most_five_passes()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new ost::qt::layout(&parent, 1, false);
        auto* widget = new QLabel(QStringLiteral("x"));
        ost::qt::cell cell(widget);
        grid->add(cell);
        int passes = 0;
        // Each round moves the widget away and lays out at the same size. Only the first five
        // rounds put it back at (0,0).
        for (int i = 0; i < 6; ++i) {
            widget->move(77, 77);
            grid->setGeometry(QRect(0, 0, 200, 100));
            if (widget->pos() == QPoint(0, 0))
                ++passes;
        }
        QCOMPARE(passes, 5);
        // Changing the parent's size resets that limit, so the next pass moves the widget again.
        parent.resize(201, 100); // a new size lays out again
        widget->move(77, 77);
        grid->setGeometry(QRect());
        QCOMPARE(widget->pos(), QPoint(0, 0));
    }

    void add_widget_throws()
    {
        QWidget parent;
        auto* grid = new ost::qt::layout(&parent, 1, false);
        auto* label = new QLabel(&parent);
        try {
            // addWidget is refused with ost::exception, and nothing is added, as the count of 0
            // confirms.
            grid->addWidget(label);
            QFAIL("addWidget must throw");
        } catch (const ost::exception& error) {
            QCOMPARE(QString::fromStdString(error.message),
                     QStringLiteral("This layout works different. Use add() instead."));
        }
        QCOMPARE(grid->count(), 0);
    }

    void items_are_widget_and_filler_cells()
    {
        QWidget parent;
        auto* grid = new ost::qt::layout(&parent, 3, false);
        ost::qt::cell spanning(new QLabel(QStringLiteral("a")));
        ost::qt::column_span = 2;
        spanning.set({&ost::qt::column_span});
        grid->add(spanning);
        ost::qt::cell empty;
        grid->add(empty);
        // Three per line: the span takes (0,0) and (1,0) and the empty cell takes (2,0). Only the
        // widget and its filler count as items.
        QCOMPARE(grid->count(), 2); // the widget and its filler
        QVERIFY(grid->itemAt(0)->widget());
        QVERIFY(!grid->itemAt(1)->widget());
        // The filler item has no widget yet is not empty. itemAt returns null outside the range 0
        // to count - 1.
        QVERIFY(!grid->itemAt(1)->isEmpty());
        QCOMPARE(grid->itemAt(2), nullptr);
        QCOMPARE(grid->itemAt(-1), nullptr);
        // takeAt returns null and removes nothing, so items leave the layout only through their
        // cells.
        QCOMPARE(grid->takeAt(0), nullptr);
        QCOMPARE(grid->count(), 2);
        QCOMPARE(grid->itemAt(0)->sizeHint(), QSize(100, 100));
    }

    void deleted_content_widget_leaves_no_dangling_cell()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new ost::qt::layout(&parent, 2, false);
        auto* doomed = new QLabel(QStringLiteral("doomed"));
        auto* kept = new QLabel(QStringLiteral("kept"));
        ost::qt::cell first(doomed);
        ost::qt::cell second(kept);
        grid->add(first);
        grid->add(second);
        // cell_of maps a content widget to its cell in the layout. After the widget is deleted,
        // the map no longer finds it and the item count drops to 1.
        QCOMPARE(ost::qt::layout::cell_of(doomed), &grid->cells.at({0, 0}));
        delete doomed;
        QCOMPARE(ost::qt::layout::cell_of(doomed), nullptr);
        QCOMPARE(grid->count(), 1);
        QVERIFY(!grid->itemAt(0)->isEmpty());
        // Two automatic columns at 300 px are 150 px each.
        parent.resize(300, 100);
        grid->setGeometry(QRect());
        // An empty cell does not move the x cursor: the kept widget moves to the left.
        QCOMPARE(content_rect(kept), QRect(0, 0, 150, 100));
        // The freed position is taken again.
        ost::qt::cell third(new QLabel(QStringLiteral("new")));
        grid->add(third);
        QCOMPARE(QPoint(third.column, third.row), QPoint(0, 1));
    }

    void destroyed_layout_is_forgotten()
    {
        QWidget keeper;
        auto* widget = new QLabel(QStringLiteral("x"), &keeper);
        {
            QWidget parent;
            auto* grid = new ost::qt::layout(&parent, 1, false);
            ost::qt::cell cell(widget);
            grid->add(cell);
            // cell_of knows the widget while the layout lives. The widget is moved to keeper so
            // that it survives the end of this scope.
            QVERIFY(ost::qt::layout::cell_of(widget));
            widget->setParent(&keeper); // survives the parent
        }
        QCOMPARE(ost::qt::layout::cell_of(widget), nullptr);
        // A layout without a parent frees the frames it never laid out.
        {
            ost::qt::layout orphan(2, false);
            ost::qt::cell cell;
            orphan.add(cell);
        }
    }

    void replacing_one_copy_of_a_cell_keeps_the_other_data()
    {
        // Runs the replacement below both before and after any layout pass has happened.
        QTest::addColumn<bool>("laid_out_first");
        QTest::newRow("before the first pass") << false;
        QTest::newRow("after the first pass") << true;
    }

    void replacing_one_copy_of_a_cell_keeps_the_other()
    {
        QFETCH(bool, laid_out_first);
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new ost::qt::layout(&parent, 2, false);
        // One cell is added twice, at (0,0) and (1,0). Each copy gets its own frame, and both
        // frames carry the same frame_style sheet.
        ost::qt::frame_style = QStringLiteral("background:red;");
        ost::qt::cell twice;
        twice.set({&ost::qt::frame_style});
        grid->add(twice);
        grid->add(twice);
        QWidget* first_frame = grid->cells.at({0, 0}).frame();
        QWidget* second_frame = grid->cells.at({1, 0}).frame();
        QVERIFY(first_frame && second_frame);
        QVERIFY(first_frame != second_frame);
        QCOMPARE(second_frame->styleSheet(), first_frame->styleSheet());
        if (laid_out_first)
            grid->setGeometry(QRect());

        ost::qt::cell other(new QLabel(QStringLiteral("over")));
        // Placing another cell at (0,0) replaces only the first copy. The second must keep its
        // frame and be laid out in the right-hand 150 px half.
        grid->place(other, 0, 0, false);
        // Runs pending deleteLater calls, so that a frame deleted along with the first copy is
        // really gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        parent.resize(300, 100);
        grid->setGeometry(QRect());
        QCOMPARE(grid->cells.at({1, 0}).frame(), second_frame);
        QCOMPARE(content_rect(second_frame), QRect(150, 0, 150, 100));
    }

    void widgets_added_to_a_visible_parent_show()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* grid = new ost::qt::layout(&parent, 2, false);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        auto* shown = new QLabel(QStringLiteral("shown"));
        auto* hidden = new QLabel(QStringLiteral("hidden"));
        ost::qt::cell shown_cell(shown);
        ost::qt::cell hidden_cell(hidden);
        // The hidden key must keep both the widget and its frame hidden, even though the parent is
        // visible.
        hidden_cell.set({&ost::qt::hidden});
        grid->add(shown_cell);
        grid->add(hidden_cell);
        // The new size forces a layout pass; that pass shows the cell added after the parent
        // became visible.
        parent.resize(210, 100);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(shown_cell.frame()->isVisible());
        QVERIFY(!hidden->isVisible());
        QVERIFY(!hidden_cell.frame()->isVisible());
    }

    void property_keys()
    {
        // Key ids are consecutive in declaration order: margin_top follows margin, and
        // width_from_widget is 28 after margin. Reordering the keys changes these.
        QCOMPARE(ost::qt::margin_top.id.id, ost::qt::margin.id.id + 1);
        QCOMPARE(ost::qt::width_from_widget.id.id, ost::qt::margin.id.id + 28);

        auto* widget = new QLabel(QStringLiteral("x"));
        QWidget parent;
        widget->setParent(&parent);
        widget->resize(33, 44);
        widget->setStyleSheet(QStringLiteral("color:red;"));
        ost::qt::cell cell(widget);
        ost::qt::style = QStringLiteral("margin:0;color:blue");
        ost::qt::frame_style = QStringLiteral("background:red;");
        // The style key merges into the widget's existing sheet: color is replaced in place and
        // margin is appended. frame_transparent appends background-color and background-image none
        // to the frame sheet. width_from_widget copies 33 x 44 into first_column_width, width and
        // height.
        cell.set({&ost::qt::style, &ost::qt::frame_style}, {&ost::qt::frame_transparent, &ost::qt::disabled},
                 {&ost::qt::width_from_widget});
        QCOMPARE(widget->styleSheet(), QStringLiteral("color:blue;margin:0;"));
        QCOMPARE(cell.frame()->styleSheet(),
                 QStringLiteral("background:red;background-color:none;background-image:none;"));
        QVERIFY(!widget->isEnabled());
        QCOMPARE(cell.first_column_width, 33);
        QCOMPARE(cell.width, 33.0f);
        QCOMPARE(cell.height, 44.0f);

        // A list carries the key's value at the time it is applied.
        ost::qt::size = {10, 20};
        // The list holds pointers to the keys, so set reads the value current at that moment, 11 x
        // 22, not the 10 x 20 of construction.
        const ost::qt::property_list sizes{&ost::qt::size};
        ost::qt::size = {11, 22};
        cell.set(sizes);
        QCOMPARE(widget->size(), QSize(11, 22));

        ost::qt::cell empty; // keys on a cell without widget touch its fields only
        ost::qt::row_height = 17;
        empty.set({&ost::qt::style, &ost::qt::hidden, &ost::qt::size_from_widget, &ost::qt::row_height});
        QCOMPARE(empty.row_height, 17);
        QCOMPARE(empty.width, -1.0f);
        // The empty cell was never added to a layout, so its frame has no owner and is deleted
        // here.
        delete empty.frame();
        ost::qt::layout holder(&parent, 1, false);
        holder.add(cell); // the frame gets an owner
    }

    void animated_row_height()
    {
        QWidget window;
        window.resize(200, 300);
        auto* grid = new ost::qt::layout(&window, 1, false);
        auto* widget = new QLabel(QStringLiteral("x"));
        ost::qt::cell cell(widget);
        ost::qt::row_height = 100;
        cell.set({&ost::qt::row_height});
        grid->add(cell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(grid->row_heights, std::vector<int>{100});

        // The grid's row height jumps to the target at once. The widget reaches it over time,
        // which is why QTRY_COMPARE is used.
        cell.animate_row_height(40, 0.2f);
        QCOMPARE(grid->row_heights, std::vector<int>{40});
        QTRY_COMPARE(widget->height(), 40);

        cell.animate_row_height(70, 0); // at once
        QCOMPARE(grid->row_heights, std::vector<int>{70});
        QTRY_COMPARE(widget->height(), 70);

        cell.animate_column_width(150, 0.1f);
        QCOMPARE(grid->column_widths, std::vector<int>{150});
        // animate_size sets both the column width and the row height.
        cell.animate_size(120, 50, 0.1f);
        QCOMPARE(grid->column_widths, std::vector<int>{120});
        QCOMPARE(grid->row_heights, std::vector<int>{50});
        // With the column already at 120, the call leaves the row at 50 even though 90 differs.
        cell.animate_size(120, 90, 0.1f); // column already there: nothing
        QCOMPARE(grid->row_heights, std::vector<int>{50});
    }

    // ------------------------------------------------------------ foldable layout section

    void section_folds_its_row()
    {
        QWidget window;
        window.resize(300, 400);
        auto* outer = new ost::qt::layout(&window, 1, false);
        // A null button makes the section create its own, labelled "fold". 30 is the folded row
        // height.
        auto* section = new ost::qt::widget_fold(QStringLiteral("Section"), nullptr, 0.08, 30);
        ost::qt::cell cell(section);
        ost::qt::row_height = 200;
        cell.set({&ost::qt::row_height});
        outer->add(cell);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy folded(section, &ost::qt::widget_fold::folded);
        QCOMPARE(section->button->text(), QStringLiteral("fold"));
        // The content cell at (0,1) takes the row's 200 px only after a layout pass, hence QTRY.
        QTRY_COMPARE(section->grid->cells.at({0, 1}).height, 200.0f);

        // Folding stores the current 200 as unfolded_height, sets the outer row to 30 and emits
        // folded(true). The second click restores 200 and emits folded(false).
        section->button->click();
        QCOMPARE(outer->row_heights[0], 30);
        QCOMPARE(section->unfolded_height, 200);
        QCOMPARE(section->button->text(), QStringLiteral("unfold"));
        QCOMPARE(folded.count(), 1);
        QCOMPARE(folded.at(0).at(0).toBool(), true);

        section->button->click();
        QCOMPARE(outer->row_heights[0], 200);
        QCOMPARE(section->button->text(), QStringLiteral("fold"));
        QCOMPARE(folded.count(), 2);
        QCOMPARE(folded.at(1).at(0).toBool(), false);
    }

    void section_with_callers_button()
    {
        QWidget window;
        auto* outer = new ost::qt::layout(&window, 1, false);
        auto* button = new sized_button(120);
        // The caller's button is placed in column 0, which is fixed at 100 wide; the title goes to
        // (1,0).
        auto* section = new ost::qt::widget_fold(QStringLiteral("Title"), button, 0, 25);
        ost::qt::cell cell(section);
        outer->add(cell);
        QVERIFY(!section->own_button);
        QCOMPARE(section->grid->column_widths[0], 100);
        QCOMPARE(section->grid->row_heights[0], 25);
        QVERIFY(section->grid->cells.at({1, 0}).content_widget);
        QVERIFY(section->grid->cells.at({0, 1}).content_widget);
        // The content spans both columns in row 1 with no top margin.
        QCOMPARE(section->grid->cells.at({0, 1}).column_span, 2);
        QCOMPARE(section->grid->cells.at({0, 1}).margin_top, 0.0f);
        // A click folds the row to 25 but leaves the caller's button text alone.
        button->click();
        QCOMPARE(button->text(), QStringLiteral("mine"));
        QCOMPARE(outer->row_heights[0], 25);
        QVERIFY(section->is_folded);
    }

    void section_outside_a_grid_only_switches()
    {
        // With no enclosing grid cell, a click only sets is_folded and emits folded.
        ost::qt::widget_fold section(QString(), nullptr, 0.5, 20);
        QSignalSpy folded(&section, &ost::qt::widget_fold::folded);
        section.button->click();
        QCOMPARE(folded.count(), 1);
        QVERIFY(section.is_folded);
        QCoreApplication::processEvents(); // the content timers find no enclosing cell
    }

    // ------------------------------------------------------------ foldable panel

    void panel_unfolds_and_folds_data()
    {
        QTest::addColumn<bool>("start_open");
        QTest::newRow("constructed folded") << false;
        QTest::newRow("constructed unfolded") << true;
    }

    void panel_unfolds_and_folds()
    {
        QFETCH(bool, start_open);
        // The checkbox carries the title and is checked exactly when the panel starts open.
        ost::widget_fold fold(QStringLiteral("Details"), nullptr, 60, start_open);
        auto* content = new QVBoxLayout;
        content->setContentsMargins(0, 0, 0, 0);
        auto* body = new QLabel(QStringLiteral("body"));
        body->setFixedHeight(80);
        content->addWidget(body);
        auto* box = fold.findChild<QCheckBox*>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Details"));
        QCOMPARE(box->isChecked(), start_open);
        auto* scroll = fold.findChild<QScrollArea*>(QStringLiteral("ost--widget_fold.scroll"));
        QVERIFY(scroll);

        // Measured before any content exists, so it is the height of the header alone.
        const int folded_height = fold.sizeHint().height();
        fold.set_content_layout(content);
        // When open, the scroll area is capped at the content's 80 px, and the panel's minimum and
        // maximum heights are equal, which makes its height fixed.
        if (start_open) {
            QCOMPARE(scroll->maximumHeight(), 80);
            QCOMPARE(fold.minimumHeight(), fold.maximumHeight());
        }
        QSignalSpy opened(&fold, &ost::widget_fold::opened);
        QSignalSpy closed(&fold, &ost::widget_fold::closed);
        QSignalSpy changed(&fold, &ost::widget_fold::state_changed);
        fold.show();

        box->click();
        // One click flips the state, so is_closed now equals start_open.
        QCOMPARE(fold.is_closed(), start_open);
        if (start_open) {
            QTRY_COMPARE(closed.count(), 1);
            QCOMPARE(scroll->maximumHeight(), 0);
            QCOMPARE(changed.at(0).at(0).toBool(), false);
        } else {
            QTRY_COMPARE(opened.count(), 1);
            QCOMPARE(scroll->maximumHeight(), 80);
            // Opening raises the panel's maximum by the 80 px content above the header height.
            QCOMPARE(fold.maximumHeight(), folded_height + 80);
            QCOMPARE(changed.at(0).at(0).toBool(), true);
        }

        // Back again through the slots; open on an open panel does nothing.
        fold.toggle();
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), start_open);
        // Both calls ask for the state the panel already has, so no state_changed may follow
        // within 150 ms.
        if (start_open)
            fold.open();
        else
            fold.close();
        QTest::qWait(150);
        QCOMPARE(changed.count(), 2);
        // set_closed with start_open flips the state again and emits the third change.
        fold.set_closed(start_open);
        QTRY_COMPARE(changed.count(), 3);
    }

    void panel_with_callers_button_and_header_widgets()
    {
        auto* button = new QPushButton(QStringLiteral("v"));
        ost::widget_fold fold(QStringLiteral("Title"), button, 50, false);
        // A caller's button is made checkable. It becomes the first header item, followed by the
        // title label and a stretch.
        QVERIFY(button->isCheckable());
        QHBoxLayout* header = fold.header_layout();
        QCOMPARE(header->itemAt(0)->widget(), button);
        auto* title = qobject_cast<QLabel*>(header->itemAt(1)->widget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Title"));
        QCOMPARE(title->styleSheet(), QStringLiteral("QLabel{font-size: 16px; }"));
        QVERIFY(header->itemAt(2)->spacerItem());

        auto* inserted = new QLabel(QStringLiteral("in"));
        auto* appended = new QLabel(QStringLiteral("end"));
        // insert_header_widget goes before the stretch, and add_header_widget goes after it.
        fold.insert_header_widget(inserted);
        fold.add_header_widget(appended);
        QCOMPARE(header->itemAt(2)->widget(), inserted);
        QVERIFY(header->itemAt(3)->spacerItem());
        QCOMPARE(header->itemAt(4)->widget(), appended);
        // Once a widget follows the stretch, insertion still goes before it.
        auto* second_inserted = new QLabel(QStringLiteral("in 2"));
        fold.insert_header_widget(second_inserted);
        QCOMPARE(header->itemAt(3)->widget(), second_inserted);
        QVERIFY(header->itemAt(4)->spacerItem());
        QCOMPARE(header->itemAt(5)->widget(), appended);

        // The arrow style puts the arrow image into the button's sheet and leaves the panel
        // closed.
        fold.set_arrow_style();
        QVERIFY(button->styleSheet().contains(QLatin1String("icon_arrow_down_2.png")));
        QVERIFY(fold.is_closed());
    }

    void panel_content_layout_set_twice_signals_twice()
    {
        ost::widget_fold fold(QStringLiteral("Twice"), nullptr, 30, false);
        // After two set_content_layout calls, one open is expected to emit opened twice.
        fold.set_content_layout(new QVBoxLayout);
        fold.set_content_layout(new QVBoxLayout);
        QSignalSpy opened(&fold, &ost::widget_fold::opened);
        fold.open();
        QTRY_COMPARE(opened.count(), 2);
    }
};

// The .moc include is needed because the Q_OBJECT test class lives in this .cpp file.
QTEST_MAIN(tst_widgets_layout)
#include "tst_widgets_layout.moc"
