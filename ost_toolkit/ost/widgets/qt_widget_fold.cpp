/*
 * Builds a foldable section on a two-column ost::qt::layout: row 0 holds the fold button and a
 * header widget with an optional title label, and row 1 holds the content widget spanning both
 * columns. adjust_content_height, queued from the constructor, sizes the content cell to the
 * height of the row this section fills in an enclosing layout. fold_clicked animates that
 * enclosing row between header_size and the height it saved when folding.
 */
#include "ost/widgets/qt_widget_fold.h"

// Local
#include "ost/widgets/qt_layout.h"

// Qt
#include <QLabel>
#include <QPushButton>
#include <QTimer>

ost::qt::widget_fold::widget_fold(const QString& title, QPushButton* button_, double seconds_, int header_size_)
    : QWidget(nullptr), header_size(header_size_), seconds(seconds_), button(button_)
{
    grid = new ost::qt::layout(this, 2, false);

    if (!button) {
        button = new QPushButton(tr("fold"), this);
        own_button = true;
    }

    ost::qt::cell button_cell(button);
    // The property keys are process-wide, so the value is written into the shared key before set
    // reads it, and it stays there afterwards.
    ost::qt::row_height = header_size;
    button_cell.set({&ost::qt::row_height});
    grid->add(button_cell);

    connect(button, &QPushButton::clicked, this, &widget_fold::fold_clicked);

    const int preferred_width = button->sizeHint().width();
    // Example: a button hint 60 pixels wide gives column 0 a width of 40, and a zero hint falls
    // back to header_size.
    grid->column_widths[0] = preferred_width != 0 ? preferred_width - 20 : header_size;

    auto* header_widget = new QWidget(this);
    header = new ost::qt::layout(header_widget, 1, false);
    ost::qt::cell header_cell(header_widget);
    grid->place(header_cell, 1, 0, false);
    if (!title.isEmpty()) {
        ost::qt::cell title_cell(new QLabel(title, header_widget));
        header->add(title_cell);
    }

    auto* content_widget = new QWidget(this);
    content = new ost::qt::layout(content_widget, 1, false);
    ost::qt::cell content_cell(content_widget);
    ost::qt::column_span = 2;
    ost::qt::height = 400;
    ost::qt::margin_top = 0;
    content_cell.set({&ost::qt::column_span, &ost::qt::height, &ost::qt::margin_top});
    grid->add(content_cell);

    // Queued so they run after the constructor returns, once the caller may have given this
    // section a cell in an enclosing layout.
    QTimer::singleShot(0, this, &widget_fold::adjust_content_height);
    QTimer::singleShot(0, this, &widget_fold::adjust_content_height);

    QWidget* top = window();
    const QSize size = top->size();
    top->resize(size.width(), size.height() + 1);
    top->resize(size);
    top->repaint();
}

ost::qt::widget_fold::~widget_fold() = default;

void ost::qt::widget_fold::adjust_content_height()
{
    // The section's own cell in the enclosing layout, when there is one.
    ost::qt::cell* own = ost::qt::layout::cell_of(this);
    if (!own || !own->layout || own->row < 0)
        return;
    const auto& heights = own->layout->row_heights;
    // An out-of-range row or a 0 entry means the height is automatic, so the section's own height
    // is used instead.
    const int row_height = own->row < int(heights.size()) ? heights[size_t(own->row)] : 0;
    const auto found = grid->cells.find({0, 1});
    if (found == grid->cells.end())
        return;
    found->second.height = float(row_height > 0 ? row_height : height());
    grid->invalidate();
}

void ost::qt::widget_fold::fold_clicked()
{
    is_folded = !is_folded;
    ost::qt::cell* own = ost::qt::layout::cell_of(button->parentWidget());
    int target = 0;
    if (is_folded) {
        if (own && own->layout && own->row >= 0 && own->row < int(own->layout->row_heights.size()))
            unfolded_height = own->layout->row_heights[size_t(own->row)];
        target = header_size;
        if (own_button)
            button->setText(tr("unfold"));
    } else {
        target = unfolded_height;
        if (own_button)
            button->setText(tr("fold"));
    }
    // Without an enclosing cell only the state and the button text change, and folded is still
    // emitted.
    if (own)
        own->animate_row_height(target, float(seconds));
    emit folded(is_folded);
}
