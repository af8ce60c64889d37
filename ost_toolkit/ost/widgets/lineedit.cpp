/*
 * Builds the dark line edit. Both constructors end in the second one, which writes border_colour
 * into the style sheet as the normal border colour. Disabled state and tooltips get fixed colours.
 * In the selector, "--" stands for the namespace "::".
 */
#include "ost/widgets/lineedit.h"

ost::lineedit::lineedit(QWidget* parent) : lineedit(QString(), parent) {}

ost::lineedit::lineedit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), default_border_colour(99, 99, 99), border_colour(99, 99, 99)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // E.g. border_colour (99,99,99) gives "99,99,99", which fills rgb(%1) in the sheet.
    const QString rgb =
        QStringLiteral("%1,%2,%3").arg(border_colour.red()).arg(border_colour.green()).arg(border_colour.blue());
    setStyleSheet(
        QStringLiteral(
            "ost--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(%1);    selection-background-color:rgb(198,213,210);    selection-color: #000;}"
            "ost--lineedit:disabled{    border: 1px solid rgb(75,75,75);    background: rgb(47,47,47);    color: rgb(100,100,100);}"
            "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
            .arg(rgb));
}
