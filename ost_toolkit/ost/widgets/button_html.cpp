/*
 * Renders an HTML string once into a transparent pixmap and shows it as the button's icon, at the
 * size of the laid-out document.
 */
#include "ost/widgets/button_html.h"

// Qt
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

ost::button_html::button_html(const QString& html, QWidget* parent) : ost::button(parent, QRect())
{
    QTextDocument document;
    document.setHtml(html);
    // Sizes are truncated to whole pixels; for example, a document 120.6 wide gives a face 120
    // pixels wide.
    QPixmap face(int(document.size().width()), int(document.size().height()));
    face.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it finishes before the pixmap becomes the
        // icon.
        QPainter painter(&face);
        document.drawContents(&painter, QRectF(0, 0, face.width(), face.height()));
    }
    setIcon(QIcon(face));
    setIconSize(face.size());
}

// Delegates with an empty HTML string.
ost::button_html::button_html(QWidget* parent) : button_html(QString(), parent) {}
