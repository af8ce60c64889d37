/*
 * Replaces the header's sections with a bar laid on its viewport. On the left is a caption with
 * the sort combo box, then a 2-pixel black separator, then the caption "Change to:", with both
 * halves stretched equally. Painting is suppressed, so only these child widgets and the
 * style-sheet border show.
 */
#include "editors/custom_tableview_header.h"

// Local
#include "ost/widgets/combobox.h"

// Qt
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>

custom_tableview_header::custom_tableview_header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    auto* sort_label = new QLabel(tr("Current Name, Sorted by: "), this);
    sort_label->setStyleSheet(QStringLiteral("border-width: 0px;"));

    // Created without a parent; it gets the viewport as its parent when the bar layout is
    // installed there.
    sort_combobox = new ost::combobox();
    sort_combobox->setFixedSize(300, 22);

    auto* left_row = new QHBoxLayout();
    left_row->setContentsMargins(0, 0, 0, 0);
    left_row->addSpacing(10);
    left_row->addWidget(sort_label);
    left_row->addWidget(sort_combobox);
    left_row->addStretch(0);
    left_row->addSpacing(10);

    auto* right_row = new QHBoxLayout();
    right_row->setContentsMargins(0, 0, 0, 0);
    right_row->addWidget(new QLabel(tr("Change to:"), this));
    right_row->addStretch(0);

    auto* separator = new QWidget(this);
    separator->setStyleSheet(QStringLiteral("background-color: black"));
    separator->setFixedWidth(2);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addLayout(left_row, 1);
    bar->addWidget(separator);
    bar->addLayout(right_row, 1);

    viewport()->setStyleSheet(QStringLiteral("border-width: 0px 0px 0px 0px;"));
    viewport()->setLayout(bar);

    setStyleSheet(QStringLiteral("background-color: transparent;border-image: none;border-width: 0px 0px 2px 0px;"
                                 "border-bottom-style: solid;border-bottom-color: black;"));
}

void custom_tableview_header::paintEvent(QPaintEvent* event)
{
    // Accepting without calling QHeaderView::paintEvent leaves section painting out entirely.
    event->accept();
}
