#pragma once

// Qt
#include <QColor>
#include <QLineEdit>

namespace ost
{
// The dark line edit: rgb(99,99,99) border on rgb(38,38,38), no focus rectangle.
class lineedit : public QLineEdit
{
    Q_OBJECT

public:
    explicit lineedit(QWidget* parent = nullptr);
    lineedit(const QString& text, QWidget* parent = nullptr);

private:
    QColor default_border_colour;
    QColor border_colour;
};
}
