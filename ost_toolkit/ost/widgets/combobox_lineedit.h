#pragma once

// Qt
#include <QLineEdit>

namespace ost
{
// A line edit that selects its whole text when it takes the focus.
class combobox_lineedit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};
}
