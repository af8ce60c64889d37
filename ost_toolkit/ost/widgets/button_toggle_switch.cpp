/*
 * Swaps a toggle button's background image by rewriting its style sheet from the checked state at
 * each press, release and paint. toggle_on_press lets a press toggle the button.
 */
#include "ost/widgets/button_toggle_switch.h"

// Qt
#include <QMouseEvent>

QString ost::button_toggle_switch::switch_sheet() const
{
    return QStringLiteral("QPushButton{background-image:url(") + (isChecked() ? checked_image : unchecked_image) +
        QStringLiteral(
               ");}QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
}

void ost::button_toggle_switch::paintEvent(QPaintEvent* event)
{
    ost::button_toggle::paintEvent(event);
    // Only when it differs: applying a sheet repaints.
    const QString sheet = switch_sheet();
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void ost::button_toggle_switch::mousePressEvent(QMouseEvent* event)
{
    ost::button_toggle::mousePressEvent(event);
    update();
    // Applied without comparing first, so the background matches the state left by the base press
    // handler.
    setStyleSheet(switch_sheet());
    // With toggle_on_press, a left press toggles only an unchecked switch, while any other mouse
    // button toggles it in either state; for example, a right press on a checked switch unchecks
    // it.
    if (toggle_on_press && !(event->button() == Qt::LeftButton && isChecked()))
        toggle();
}

void ost::button_toggle_switch::mouseReleaseEvent(QMouseEvent* event)
{
    ost::button_toggle::mouseReleaseEvent(event);
    update();
    setStyleSheet(switch_sheet());
}
