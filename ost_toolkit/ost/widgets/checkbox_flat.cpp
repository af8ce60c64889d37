/*
 * Paints one of three owner-supplied images over the standard check box, left-aligned and centred
 * vertically. Its size comes from checked_image's aspect ratio at a height of 14 pixels.
 */
#include "ost/widgets/checkbox_flat.h"

// Qt
#include <QPainter>

void ost::checkbox_flat::paintEvent(QPaintEvent* event)
{
    ost::checkbox::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // An image without height has no aspect ratio: draw nothing rather than divide by 0.
    if (checked_image.height() <= 0 || checked_image.width() <= 0)
        return;
    const double ratio = double(checked_image.width()) / double(checked_image.height());
    int drawn_width = 0;
    int drawn_height = 0;
    // Above a ratio of 9999/14 (about 714:1), the width is capped at 9999 and the height follows
    // it. Otherwise a 28x14 image gives a ratio of 2 and is drawn 28x14.
    if (ratio > 9999.0 / 14.0) {
        drawn_width = 9999;
        drawn_height = int(9999.0 / ratio);
    } else {
        drawn_height = 14;
        drawn_width = int(14.0 * ratio);
    }

    // The disabled image takes precedence over the checked state; the size still comes from
    // checked_image.
    const QImage& image = !isEnabled() ? disabled_image : (!isChecked() ? unchecked_image : checked_image);
    painter.drawImage(QRect(0, height() / 2 - drawn_height / 2, drawn_width, drawn_height), image);
}
