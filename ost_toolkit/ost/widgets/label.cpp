/*
 * Paints through custom_paint when it is set, and otherwise falls back to QLabel's own painting.
 */
#include "ost/widgets/label.h"

// Qt
#include <QPainter>

ost::label::label(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ost::label::paintEvent(QPaintEvent* event)
{
    if (!custom_paint) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    custom_paint(painter);
}
