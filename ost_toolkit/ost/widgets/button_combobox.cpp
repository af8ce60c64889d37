#include "ost/widgets/button_combobox.h"

// Qt
#include <QPainter>

ost::button_combobox::~button_combobox()
{
    // The popup is a member: it must not stay a child of the window, which
    // would delete it a second time.
    popup.hide();
    popup.setParent(nullptr);
}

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
    if (skip_next_popup)
    {
        skip_next_popup = false;
        update();
        return;
    }
    if (popup.isHidden())
    {
        QWidget* top = window();
        if (popup.parentWidget() != top && top != this)
            popup.setParent(top);
        popup.move(mapTo(top, QPoint(0, height() - 1)));
        popup.show();
        popup.raise();
    }
    else
    {
        popup.hide();
        hidePopup();
        update();
    }
    update();
}
