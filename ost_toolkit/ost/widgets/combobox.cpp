/*
 * A dark combo box whose whole look is set by one style sheet in the constructor. It emits a
 * clicked signal after every mouse release and can leave wheel scrolling to its parent widget.
 */
#include "ost/widgets/combobox.h"

// Local
#include "ost/widgets/gui_resources.h"

// Qt
#include <QWheelEvent>

ost::combobox::combobox(QWidget* parent) : QComboBox(parent)
{
    // Called before the sheet that points at :/gui/combobox/arrow.png.
    ost::init_gui_resources();
    // In the popup's vertical scroll bar, add-line and sub-line heights of 0 hide the arrow
    // buttons. That leaves an 11 px bar with a rounded black handle at least 20 px tall.
    setStyleSheet(QStringLiteral(
        "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
        "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;color:rgb(198,213,210);}"
        "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
        "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}"
        "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"
        "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
        "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"
        "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}"));
}

void ost::combobox::mouseReleaseEvent(QMouseEvent* event)
{
    QComboBox::mouseReleaseEvent(event);
    // Emitted for any mouse button, after the base class has handled the release.
    emit clicked();
}

void ost::combobox::wheelEvent(QWheelEvent* event)
{
    if (ignore_wheel) {
        // Qt passes an ignored wheel event to the parent, so a scroll area around the box keeps
        // scrolling instead of changing the current item.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
