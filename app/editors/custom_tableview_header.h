#pragma once

// Qt
#include <QHeaderView>

class QComboBox;

// The file table's horizontal header: paints no sections, only a bar with the
// caption and the sort-order combo box over the old names and the caption
// "Change to:" over the new names. GUI thread only.
class custom_tableview_header : public QHeaderView
{
    Q_OBJECT

public:
    explicit custom_tableview_header(QWidget* parent = nullptr);

    // Owned through the layout of the header's viewport.
    QComboBox* sort_combobox = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
