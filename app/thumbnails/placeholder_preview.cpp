/*
 * Paints the drag placeholder as a tile with the dragged tile's number and name, plus a dashed
 * frame where its thumbnail was; imitate copies those values in before each drag.
 */
#include "thumbnails/placeholder_preview.h"

// Qt
#include <QPainter>
#include <QPen>

placeholder_preview::placeholder_preview(QWidget* parent) : image_preview(QString(), QString(), false, -1, parent) {}

void placeholder_preview::imitate(const QString& file_name, int index, const QRect& frame)
{
    // Only schedules a repaint, so the fields set below still appear in it.
    update();
    name = file_name;
    number = index;
    frame_rect = frame;
}

void placeholder_preview::paintEvent(QPaintEvent*)
{
    paint_base();
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    paint_index(painter);
    painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(frame_rect);
    painter.setPen(Qt::white);
    paint_name(painter);
}
