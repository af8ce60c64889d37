// Draws the application's images (resources/images/*.png). The fonts are read
// from the same folder, so the text in the header images looks as it will in
// the program. Usage: talvane_image_generator <resources/images folder>

// Qt
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// STL
#include <cstdio>
#include <functional>

namespace
{
const QColor ink(Qt::white); // icons recoloured by set_icon
const QColor light(198, 213, 210); // the window's text colour
const QColor accent(232, 156, 52); // the logo's warm orange

// Set once in main to an absolute path. Every image and both font files use this folder.
QString out_dir;
// save clears this on any failed write and drawing carries on; main turns it into the exit code.
bool all_ok = true;

QImage blank(int width, int height)
{
    // Premultiplied alpha on a transparent canvas, so Clear composition cuts real holes.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void save(const QImage& image, const QString& name)
{
    const QString path = out_dir + QLatin1Char('/') + name;
    // The image is converted to plain ARGB32 before writing, so the PNG stores non-premultiplied
    // alpha. A failed write is reported and remembered, not fatal.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        all_ok = false;
    }
}

void draw(const QString& name, int width, int height, const std::function<void(QPainter&)>& body)
{
    QImage image = blank(width, height);
    {
        // The painter lives only inside this scope, so painting has ended before the image is
        // saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        body(painter);
    }
    save(image, name);
}

QPen stroke(const QColor& colour, qreal width)
{
    // Round caps and joins soften line ends on these small icons.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QFont font(bool bold, int pixel_size)
{
    // This family resolves to the bundled files only because main adds them to the font database
    // before any drawing.
    QFont result(QStringLiteral("FreeSans"));
    result.setBold(bold);
    result.setPixelSize(pixel_size);
    return result;
}

// An arrow head at tip pointing in direction (degrees, 0 = right, 90 = down).
void arrow_head(QPainter& painter, QPointF tip, qreal degrees, qreal size)
{
    const qreal angle = qDegreesToRadians(degrees);
    // back points from the tip against the direction, and side is perpendicular at 0.7 of the
    // size. For degrees 0 and size 4, the corners are tip, tip+(-4, 2.8) and tip+(-4, -2.8).
    const QPointF back(-std::cos(angle) * size, -std::sin(angle) * size);
    const QPointF side(-std::sin(angle) * size * 0.7, std::cos(angle) * size * 0.7);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + back + side);
    head.lineTo(tip + back - side);
    head.closeSubpath();
    // The head is filled with the current pen colour, so callers set a coloured pen first.
    painter.fillPath(head, painter.pen().color());
}

// The aperture mark of the logo and the application icon.
void aperture(QPainter& painter, QPointF centre, qreal radius, const QColor& colour)
{
    // save and restore keep the composition mode, pen and brush changes from leaking to the
    // caller.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    // Clear mode ignores colour and erases to transparency, cutting the blades and the hole out of
    // the filled disc.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // The central hexagon's corners lie at 0.42 of the radius.
    const qreal inner = radius * 0.42;
    for (int blade = 0; blade < 6; ++blade) {
        const qreal a = qDegreesToRadians(60.0 * blade);
        const QPointF start = centre + QPointF(std::cos(a), std::sin(a)) * inner;
        // Each blade starts on a hexagon corner and runs 1.1 radii, turned 2.2 radians from that
        // corner's direction, so it crosses the disc's edge.
        const QPointF end = start + QPointF(std::cos(a + 2.2), std::sin(a + 2.2)) * radius * 1.1;
        painter.setPen(QPen(Qt::black, radius * 0.07));
        painter.drawLine(start, end);
    }
    painter.setPen(Qt::NoPen);
    QPainterPath hole;
    for (int corner = 0; corner < 6; ++corner) {
        const qreal a = qDegreesToRadians(60.0 * corner);
        const QPointF point = centre + QPointF(std::cos(a), std::sin(a)) * inner;
        // Six corners 60 degrees apart form the hexagon, which the brush, still active under Clear
        // mode, erases.
        corner == 0 ? hole.moveTo(point) : hole.lineTo(point);
    }
    hole.closeSubpath();
    painter.drawPath(hole);
    painter.restore();
}

void icons()
{
    // 27 x 27 header buttons: 17 x 17 icons.
    draw(QStringLiteral("icon_settings.png"), 17, 17, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const QPointF c(8.5, 8.5);
        // There are eight teeth at 45 degree steps. Each rounded rectangle spans 8.3 to 4.3 above
        // the centre, so the teeth reach almost to the 17 px edge.
        for (int tooth = 0; tooth < 8; ++tooth) {
            p.save();
            p.translate(c);
            p.rotate(45.0 * tooth);
            p.drawRoundedRect(QRectF(-1.6, -8.3, 3.2, 4.0), 0.6, 0.6);
            p.restore();
        }
        p.drawEllipse(c, 5.6, 5.6);
        // The hole in the gear is cut after the body is filled.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(c, 2.4, 2.4);
    });
    draw(QStringLiteral("icon_about.png"), 17, 17, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawEllipse(QPointF(8.5, 8.5), 7.4, 7.4);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(8.5, 4.9), 1.2, 1.2);
        p.drawRoundedRect(QRectF(7.5, 7.2, 2.0, 6.0), 0.5, 0.5);
    });
    draw(QStringLiteral("icon_help.png"), 17, 17, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawEllipse(QPointF(8.5, 8.5), 7.4, 7.4);
        p.setFont(font(true, 12));
        p.drawText(QRectF(0, 0.5, 17, 17), Qt::AlignCenter, QStringLiteral("?"));
    });

    // 23 x 22 buttons: 13 x 13 icons.
    draw(QStringLiteral("icon_reset.png"), 13, 13, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 100 degrees and spanning 290 leaves a gap near the top, where the arrow head sits.
        p.drawArc(QRectF(1.5, 1.5, 10, 10), 100 * 16, 290 * 16);
        arrow_head(p, QPointF(6.2, 1.5), 180, 3.4);
    });
    draw(QStringLiteral("icon_load.png"), 13, 13, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath folder;
        folder.moveTo(0.5, 2.0);
        folder.lineTo(4.5, 2.0);
        folder.lineTo(6.0, 3.5);
        folder.lineTo(12.5, 3.5);
        folder.lineTo(12.5, 11.5);
        folder.lineTo(0.5, 11.5);
        folder.closeSubpath();
        p.drawPath(folder);
        // Clear mode cuts a thin bar across the folder body, separating the flap.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(QRectF(1.8, 5.2, 9.4, 1.0));
    });
    draw(QStringLiteral("icon_save.png"), 13, 13, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawLine(QPointF(6.5, 0.8), QPointF(6.5, 7.0));
        // With its tip at 9.2 and size 3.4, the head's base lies at 5.8, overlapping the shaft
        // that ends at 7.0.
        arrow_head(p, QPointF(6.5, 9.2), 90, 3.4);
        p.drawPolyline(QPolygonF({QPointF(1.0, 8.5), QPointF(1.0, 12.0), QPointF(12.0, 12.0), QPointF(12.0, 8.5)}));
    });
    draw(QStringLiteral("icon_rename.png"), 13, 13, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The canvas is turned 45 degrees about the centre. The body spans y -6.5 to 2.5, and the
        // tip starts at 3.2, leaving a small gap.
        p.translate(6.5, 6.5);
        p.rotate(45);
        p.drawRect(QRectF(-1.8, -6.5, 3.6, 9.0));
        QPainterPath tip;
        tip.moveTo(-1.8, 3.2);
        tip.lineTo(1.8, 3.2);
        tip.lineTo(0, 6.6);
        tip.closeSubpath();
        p.drawPath(tip);
    });
    draw(QStringLiteral("icon_delete.png"), 13, 13, [](QPainter& p) {
        // The icon is drawn as a lid line, a handle, a tapered body and two ribs.
        p.setPen(stroke(ink, 1.4));
        p.drawLine(QPointF(1.0, 2.5), QPointF(12.0, 2.5));
        p.drawLine(QPointF(5.0, 1.0), QPointF(8.0, 1.0));
        p.drawPolyline(QPolygonF({QPointF(2.5, 4.0), QPointF(3.3, 12.0), QPointF(9.7, 12.0), QPointF(10.5, 4.0)}));
        p.drawLine(QPointF(5.3, 5.5), QPointF(5.5, 10.0));
        p.drawLine(QPointF(7.7, 5.5), QPointF(7.5, 10.0));
    });
    draw(QStringLiteral("icon_arrow_right_down.png"), 13, 13, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawPolyline(QPolygonF({QPointF(1.0, 2.0), QPointF(8.0, 2.0), QPointF(8.0, 8.5)}));
        // A head with its tip at 12.2 and size 3.8 has its base at 8.4, meeting the polyline's end
        // at 8.5.
        arrow_head(p, QPointF(8.0, 12.2), 90, 3.8);
    });
    draw(QStringLiteral("icon_arrow_right.png"), 13, 13, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawLine(QPointF(1.0, 6.5), QPointF(8.5, 6.5));
        // The same numbers as the corner arrow apply: base at 8.4, so the shaft ends at 8.5.
        arrow_head(p, QPointF(12.2, 6.5), 0, 3.8);
    });
    draw(QStringLiteral("icon_arrow_left.png"), 13, 13, [](QPainter& p) {
        p.setPen(stroke(ink, 1.6));
        p.drawLine(QPointF(4.5, 6.5), QPointF(12.0, 6.5));
        // Mirrored: with its tip at 0.8, the base is at 4.6, and the shaft starts at 4.5.
        arrow_head(p, QPointF(0.8, 6.5), 180, 3.8);
    });
}

// The header buttons: a glyph and the word, white, to be tinted.
void header_button(const QString& name, const QString& word, bool undo)
{
    const QFont text_font = font(true, 15);
    const int text_width = QFontMetrics(text_font).horizontalAdvance(word);
    // The width is a 14 px margin, a 22 px glyph, an 8 px gap, the word and a 14 px margin. A 60
    // px word gives 118.
    const int width = 14 + 22 + 8 + text_width + 14;
    draw(name, width, 30, [&](QPainter& p) {
        p.setPen(stroke(ink, 2.2));
        if (undo) {
            // The arc starts at six o'clock and sweeps 200 degrees up the right side past the top.
            // The bottom line and the head at the upper left complete the undo glyph.
            p.drawArc(QRectF(17, 7, 16, 16), -90 * 16, 200 * 16);
            p.drawLine(QPointF(25, 23), QPointF(20, 23));
            arrow_head(p, QPointF(14.5, 7.6), 180, 4.2);
            p.drawArc(QRectF(17, 7, 16, 16), 90 * 16, 20 * 16);
        } else {
            // The shaft meets a head whose tip is at 36 with size 5, so its base is at 31. A bar
            // at x 14 marks the start.
            p.drawLine(QPointF(14, 15), QPointF(30, 15));
            arrow_head(p, QPointF(36, 15), 0, 5);
            p.drawLine(QPointF(14, 9), QPointF(14, 21));
        }
        p.setFont(text_font);
        // The text starts at x 44, the sum of the width's first three terms.
        p.drawText(QRectF(44, 0, text_width + 2, 30), Qt::AlignVCenter | Qt::AlignLeft, word);
    });
}

void header()
{
    header_button(QStringLiteral("header_rename_en.png"), QStringLiteral("Rename"), false);
    header_button(QStringLiteral("header_rename_de.png"), QStringLiteral("Umbenennen"), false);
    header_button(QStringLiteral("header_undo_en.png"), QStringLiteral("Undo"), true);
    header_button(QStringLiteral("header_undo_de.png"), QStringLiteral("Rückgängig"), true);

    draw(QStringLiteral("head_medium_dark_without_shadow.png"), 16, 66, [](QPainter& p) {
        QLinearGradient gradient(0, 0, 0, 66);
        gradient.setColorAt(0.0, QColor(66, 66, 66));
        gradient.setColorAt(1.0, QColor(44, 44, 44));
        // A vertical gradient with a lighter top row and a darker bottom row.
        p.fillRect(QRect(0, 0, 16, 66), gradient);
        p.fillRect(QRect(0, 0, 16, 1), QColor(86, 86, 86));
        p.fillRect(QRect(0, 65, 16, 1), QColor(24, 24, 24));
    });

    draw(QStringLiteral("warning_yellow.png"), 24, 22, [](QPainter& p) {
        QPainterPath triangle;
        triangle.moveTo(12, 1.5);
        triangle.lineTo(22.5, 20.5);
        triangle.lineTo(1.5, 20.5);
        triangle.closeSubpath();
        p.setPen(stroke(QColor(250, 204, 40), 1.5));
        p.setBrush(QColor(250, 204, 40));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawRoundedRect(QRectF(10.8, 7.0, 2.4, 7.5), 1, 1);
        p.drawEllipse(QPointF(12, 17.2), 1.4, 1.4);
    });

    draw(QStringLiteral("logo_header.png"), 150, 46, [](QPainter& p) {
        // The mark is centred at half the 46 px height, and the name starts to its right at x 42.
        aperture(p, QPointF(20, 23), 15, accent);
        p.setPen(light);
        p.setFont(font(true, 24));
        p.drawText(QRectF(42, 0, 108, 46), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Talvane"));
    });
}

void drop_image(const QString& name, const QString& first, const QString& second)
{
    draw(name, 200, 120, [&](QPainter& p) {
        const QColor colour(129, 136, 133);
        p.setPen(QPen(colour, 2, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(30, 4, 140, 64), 8, 8);
        p.setPen(stroke(colour, 3));
        p.drawLine(QPointF(100, 16), QPointF(100, 42));
        // The head's tip is at 56 with size 11, so its base is at 45, just past the shaft's end at
        // 42.
        arrow_head(p, QPointF(100, 56), 90, 11);
        p.setPen(colour);
        p.setFont(font(true, 16));
        p.drawText(QRectF(0, 72, 200, 22), Qt::AlignCenter, first);
        p.drawText(QRectF(0, 94, 200, 22), Qt::AlignCenter, second);
    });
}

void branding()
{
    draw(QStringLiteral("Head.png"), 800, 97, [](QPainter& p) {
        QLinearGradient gradient(0, 0, 0, 97);
        gradient.setColorAt(0.0, QColor(70, 70, 70));
        gradient.setColorAt(1.0, QColor(36, 36, 36));
        p.fillRect(QRect(0, 0, 800, 97), gradient);
        // The last of the 97 rows is an accent line.
        p.fillRect(QRect(0, 96, 800, 1), accent);
    });
    draw(QStringLiteral("logo.png"), 300, 150, [](QPainter& p) {
        aperture(p, QPointF(150, 52), 42, accent);
        p.setPen(light);
        p.setFont(font(true, 38));
        p.drawText(QRectF(0, 96, 300, 52), Qt::AlignCenter, QStringLiteral("Talvane"));
    });
    draw(QStringLiteral("application_icon.png"), 256, 256, [](QPainter& p) {
        QLinearGradient gradient(0, 0, 0, 256);
        gradient.setColorAt(0.0, QColor(72, 72, 72));
        gradient.setColorAt(1.0, QColor(34, 34, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
        // The mark's radius is 88 inside the 240 px rounded square.
        aperture(p, QPointF(128, 128), 88, accent);
    });
}

void previews()
{
    draw(QStringLiteral("no_preview.png"), 145, 96, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 145, 96), QColor(58, 58, 58));
        const QColor colour(110, 116, 114);
        p.setPen(stroke(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(50, 26, 45, 36), 3, 3);
        p.drawPolyline(
            QPolygonF({QPointF(54, 56), QPointF(66, 42), QPointF(74, 50), QPointF(80, 45), QPointF(91, 56)}));
        p.drawEllipse(QPointF(83, 35), 3, 3);
        p.setPen(stroke(QColor(150, 74, 64), 3));
        // A reddish diagonal is struck across the picture symbol.
        p.drawLine(QPointF(46, 68), QPointF(99, 20));
    });
    draw(QStringLiteral("preview_waiting.png"), 145, 96, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 145, 96), QColor(52, 52, 52));
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < 3; ++dot) {
            // The three dots get alphas of 110, 170 and 230, at x 58, 72.5 and 87.
            p.setBrush(QColor(129, 136, 133, 110 + 60 * dot));
            p.drawEllipse(QPointF(58 + 14.5 * dot, 48), 4.5, 4.5);
        }
    });
    draw(QStringLiteral("x.png"), 15, 15, [](QPainter& p) {
        p.setPen(QPen(QColor(20, 20, 20, 200), 1));
        p.setBrush(QColor(60, 60, 60, 230));
        p.drawEllipse(QPointF(7.5, 7.5), 6.8, 6.8);
        p.setPen(stroke(QColor(240, 240, 240), 1.7));
        p.drawLine(QPointF(5, 5), QPointF(10, 10));
        p.drawLine(QPointF(10, 5), QPointF(5, 10));
    });
}

void marker(const QString& name, int height)
{
    draw(name, 12, height, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // The bar runs from y 3 to height - 3; height 20 gives a 14 px bar. The triangles at the
        // ends point inward.
        p.drawRect(QRectF(5, 3, 2, height - 6));
        QPainterPath top;
        top.moveTo(1, 0);
        top.lineTo(11, 0);
        top.lineTo(6, 5);
        top.closeSubpath();
        QPainterPath bottom;
        bottom.moveTo(1, height);
        bottom.lineTo(11, height);
        bottom.lineTo(6, height - 5);
        bottom.closeSubpath();
        p.drawPath(top);
        p.drawPath(bottom);
    });
}
}

int main(int argc, char** argv)
{
    // This is set before QGuiApplication exists, so the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources/images folder>\n", argv[0]);
        return 2;
    }
    // An absolute path, so the saved files and the error messages show the full folder.
    out_dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Both fonts must load before any drawing. A failure exits with 1 and writes no image.
    for (const char* font_file : {"FreeSans.ttf", "FreeSansBold.ttf"})
        if (QFontDatabase::addApplicationFont(out_dir + QLatin1Char('/') + QLatin1String(font_file)) < 0) {
            std::fprintf(stderr, "cannot load %s from %s\n", font_file, qPrintable(out_dir));
            return 1;
        }

    icons();
    header();
    drop_image(QStringLiteral("drop_images_here_en.png"), QStringLiteral("Drop images"), QStringLiteral("here"));
    drop_image(QStringLiteral("drop_images_here_de.png"), QStringLiteral("Bilder hier"), QStringLiteral("ablegen"));
    branding();
    previews();
    marker(QStringLiteral("input_marker_drag_thumbs.png"), 110);
    marker(QStringLiteral("input_marker_drag_thumbs_small.png"), 20);
    // The exit code is 1 if any image failed to save, even though the others were written.
    return all_ok ? 0 : 1;
}
