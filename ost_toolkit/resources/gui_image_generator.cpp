/*
 * Draws the toolkit's small interface images in code and returns them keyed by relative names such
 * as radio/checked.png, which match the :/gui/ paths the widgets' style sheets use. Every image
 * starts from a transparent ARGB canvas. Button skins and panel borders are set pixel by pixel as
 * nine-slice tiles. Check boxes, radio indicators, triangles and chevrons are painted with
 * antialiasing. Disabled check boxes are made by halving the alpha of the normal images.
 */
#include "gui_image_generator.h"

// Qt
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace
{
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // QImage leaves its pixels uninitialised, so the transparent fill keeps unpainted areas
    // see-through.
    image.fill(Qt::transparent);
    return image;
}

// Nine-slice button skin: 1-pixel outline, a 1-pixel bevel (top and left
// colours differ), and a flat centre the style sheet stretches.
QImage button_skin(QColor fill, QColor bevel_top, QColor bevel_left, bool soft_corners)
{
    QImage image = blank(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            QColor colour = fill;
            // The outline is tested first and then row 1, so pixel (1,1) takes bevel_top, while
            // the right and bottom inner edges keep the fill colour.
            if (x == 0 || y == 0 || x == 8 || y == 8)
                colour = Qt::black;
            else if (y == 1)
                colour = bevel_top;
            else if (x == 1)
                colour = bevel_left;
            image.setPixelColor(x, y, colour);
        }
    // Soft corners replace the four outline corners with half-transparent black.
    if (soft_corners)
        for (QPoint corner : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8)})
            image.setPixelColor(corner, QColor(0, 0, 0, 128));
    return image;
}

QImage half_opacity(const QImage& source)
{
    // Converting first ensures pixelColor carries an alpha whatever the source format.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor colour = image.pixelColor(x, y);
            // Integer scaling: alpha 255 becomes 128, 128 becomes 64, and 0 stays 0.
            colour.setAlpha(colour.alpha() * 128 / 255);
            image.setPixelColor(x, y, colour);
        }
    return image;
}

QImage checkbox(bool checked)
{
    QImage image = blank(16, 16);
    QPainter painter(&image);
    // A 1-pixel grey border around a dark 14x14 interior; the tick is a 2-pixel stroke with round
    // ends.
    painter.fillRect(0, 0, 16, 16, QColor(99, 99, 99));
    painter.fillRect(1, 1, 14, 14, QColor(21, 21, 21));
    if (checked) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(185, 198, 193), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
    }
    return image;
}

QImage radio(QColor ring, QColor inner, bool checked)
{
    QImage image = blank(13, 13);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Each ellipse covers the centre of the one before it. The result is a ring 1.5 pixels wide
    // (6.5 minus 5.0), then a 1-pixel black gap, then the inner fill of radius 4. A checked button
    // adds a dot of radius 2.5 in the ring colour.
    const QPointF centre(6.5, 6.5);
    painter.setBrush(ring);
    painter.drawEllipse(centre, 6.5, 6.5);
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, 5.0, 5.0);
    painter.setBrush(inner);
    painter.drawEllipse(centre, 4.0, 4.0);
    if (checked) {
        painter.setBrush(ring);
        painter.drawEllipse(centre, 2.5, 2.5);
    }
    return image;
}

QImage triangle(int size, QColor colour, const QPolygonF& points)
{
    QImage image = blank(size, size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // With no pen, the triangle is only the filled polygon, without an outline.
    painter.drawPolygon(points);
    return image;
}

QImage chevron(const QPolygonF& points)
{
    QImage image = blank(14, 14);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The polyline is stroked, not filled, with a 1.5-pixel pen and round ends.
    painter.setPen(QPen(QColor(198, 213, 210), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points);
    return image;
}

// 3-pixel bevel around rgb(47,47,47): light top and left, dark right and bottom.
QImage panel_border(bool topless)
{
    QImage image = blank(9, 9);
    // Bottom rows are tested before right columns, so the corners go to the bottom: (8,8) is black
    // and (8,7) is rgb(28,28,28), while (8,0) takes the right edge's rgb(29,29,29).
    auto colour_at = [](int x, int y) -> QColor {
        if (y == 8)
            return QColor(0, 0, 0);
        if (y == 7)
            return QColor(28, 28, 28);
        if (x == 8)
            return QColor(29, 29, 29);
        if (x == 7)
            return QColor(41, 41, 41);
        if (y == 6)
            return QColor(40, 40, 40);
        if (x == 0 && y == 0)
            return QColor(80, 80, 80);
        if (y == 0 || x == 0)
            return QColor(65, 65, 65);
        if (y == 1 || x == 1)
            return QColor(59, 59, 59);
        return QColor(47, 47, 47);
    };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            image.setPixelColor(x, y, colour_at(x, topless && y < 3 ? 4 : y));
    return image;
}
}

std::map<QString, QImage> ost::draw_gui_images()
{
    std::map<QString, QImage> images;

    images["button/dark_normal.png"] = button_skin(QColor(36, 36, 36), QColor(76, 76, 76), QColor(55, 55, 55), false);
    images["button/dark_pressed.png"] = button_skin(QColor(15, 15, 15), QColor(35, 35, 35), QColor(22, 22, 22), true);
    images["button/header_normal.png"] = button_skin(QColor(48, 50, 49), QColor(93, 95, 94), QColor(83, 85, 84), false);
    images["button/header_pressed.png"] = button_skin(QColor(26, 26, 26), QColor(44, 45, 45), QColor(35, 36, 36), true);
    // These are fully transparent 9x9 skins.
    images["button/blank_normal.png"] = blank(9, 9);
    images["button/blank_pressed.png"] = blank(9, 9);

    images["checkbox/unchecked.png"] = checkbox(false);
    images["checkbox/checked.png"] = checkbox(true);
    // Disabled check boxes are the normal images at half opacity, whereas the disabled radios
    // below are drawn with their own colours.
    images["checkbox/disabled_unchecked.png"] = half_opacity(checkbox(false));
    images["checkbox/disabled_checked.png"] = half_opacity(checkbox(true));
    // The down chevron's middle point (7,9) lies below its ends, and the up chevron's lies above
    // its ends.
    images["checkbox/icon_arrow_down_2.png"] = chevron(QPolygonF({QPointF(3, 5), QPointF(7, 9), QPointF(11, 5)}));
    images["checkbox/icon_arrow_up_2.png"] = chevron(QPolygonF({QPointF(3, 9), QPointF(7, 5), QPointF(11, 9)}));

    const QColor ring(98, 102, 100), ring_disabled(116, 118, 117);
    images["radio/unchecked.png"] = radio(ring, QColor(21, 21, 21), false);
    images["radio/checked.png"] = radio(ring, QColor(21, 21, 21), true);
    images["radio/disabled_unchecked.png"] = radio(ring_disabled, QColor(79, 79, 79), false);
    images["radio/disabled_checked.png"] = radio(ring_disabled, QColor(79, 79, 79), true);

    images["combobox/arrow.png"] =
        triangle(24, QColor(194, 194, 194), QPolygonF({QPointF(8, 10), QPointF(16, 10), QPointF(12, 14.5)}));

    images["panel/border.png"] = panel_border(false);
    images["panel/border_topless.png"] = panel_border(true);

    const QColor fold(150, 150, 150);
    // Both are 16x16 images; the closed triangle points right and the open one points down.
    images["fold_closed.png"] = triangle(16, fold, QPolygonF({QPointF(6, 3.5), QPointF(11.5, 8), QPointF(6, 12.5)}));
    images["fold_open.png"] = triangle(16, fold, QPolygonF({QPointF(3.5, 6), QPointF(12.5, 6), QPointF(8, 11.5)}));

    return images;
}
