/*
 * Gives the flat dark button its look by swapping the style-sheet templates inherited from
 * button_dark for flat ones: grey 12 px text on the transparent blank skin, with lighter text when
 * hovered or checked.
 */
#include "ost/widgets/button_dark_flat.h"

ost::button_dark_flat::button_dark_flat(const QString& text, QWidget* parent) : ost::button_dark(text, parent)
{
    base_sheet = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;border-image:url(:/gui/button/blank_normal.png) 3 stretch;font-size:12px;}"
        "QPushButton::hover{color:#d0d0d0;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);font-size:10px;}");
    checked_part = QStringLiteral(
        "QPushButton::checked      {color:rgb(228,228,228);}QPushButton::checked:hover{color:rgb(255,255,255);}");
    pressed_part = QStringLiteral("QPushButton::checked      {color:rgb(228,228,228);}");
    setContentsMargins(0, 0, 0, 0);
    // Called after all three assignments so that the sheet it rebuilds is made from the flat
    // templates.
    update_style();
}
