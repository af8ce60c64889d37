/*
 * A combo box painted only by custom_paint. After the standard popup handling, showPopup toggles
 * its own frameless tool window just below the box.
 */
#include "ost/widgets/button_combobox.h"

// Qt
#include <QPainter>

ost::button_combobox::button_combobox(QWidget* parent) : QComboBox(parent)
{
    // The Tool and frameless flags make the popup a window of its own; because it is shown without
    // activating, focus stays with the box.
    popup.setParent(this, Qt::Tool | Qt::FramelessWindowHint);
    popup.setAttribute(Qt::WA_ShowWithoutActivating);
}

// The popup, a member, leaves the children before QWidget would delete it.
ost::button_combobox::~button_combobox() = default;

void ost::button_combobox::mousePressEvent(QMouseEvent* event)
{
    QComboBox::mousePressEvent(event);
    emit clicked();
    update();
}

void ost::button_combobox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (custom_paint)
        custom_paint(painter);
}

void ost::button_combobox::showPopup()
{
    QComboBox::showPopup();
    if (skip_next_popup) {
        skip_next_popup = false;
        update();
        return;
    }
    if (popup.isHidden()) {
        // One pixel up, so the popup's top row overlaps the box's bottom edge.
        popup.move(mapToGlobal(QPoint(0, height() - 1)));
        popup.show();
        popup.raise();
    } else {
        popup.hide();
        hidePopup();
        update();
    }
    update();
}
