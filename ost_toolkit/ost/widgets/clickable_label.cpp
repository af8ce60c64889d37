/*
 * A link-like label that emits clicked as soon as the left button is pressed. When
 * underline_on_hover is set, it underlines its text while the mouse is inside by rebuilding its
 * style sheet.
 */
#include "ost/widgets/clickable_label.h"

// Qt
#include <QMouseEvent>

ost::clickable_label::clickable_label(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    apply_decoration(QStringLiteral("none"));
}

void ost::clickable_label::apply_decoration(const QString& decoration)
{
    setStyleSheet(
        QStringLiteral(
            "QLabel { text-decoration: %1; }"
            "QToolTip { border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47); }")
            .arg(decoration));
}

void ost::clickable_label::mousePressEvent(QMouseEvent* event)
{
    // The modifiers are held only from a press until the next release, which resets them.
    pressed_modifiers = event->modifiers();
    // QLabel's press handler is not called; presses of other buttons do nothing here.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void ost::clickable_label::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    pressed_modifiers = Qt::NoModifier;
}

void ost::clickable_label::enterEvent(QEvent* event)
{
    // The tooltip rules survive the change, because apply_decoration writes them together with the
    // decoration each time.
    if (underline_on_hover)
        apply_decoration(QStringLiteral("underline"));
    QLabel::enterEvent(event);
}

void ost::clickable_label::leaveEvent(QEvent* event)
{
    if (underline_on_hover)
        apply_decoration(QStringLiteral("none"));
    QLabel::leaveEvent(event);
}
