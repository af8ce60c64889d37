/*
 * A push button painted only by custom_paint. It accepts any drag and hands drops to on_drop, or
 * to QWidget's handling when on_drop is empty.
 */
#include "ost/widgets/button_custom.h"

// Qt
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

void ost::button_custom::paintEvent(QPaintEvent*)
{
    if (!custom_paint)
        return;
    QPainter painter(this);
    custom_paint(painter);
}

void ost::button_custom::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void ost::button_custom::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    else
        QWidget::dropEvent(event);
}
