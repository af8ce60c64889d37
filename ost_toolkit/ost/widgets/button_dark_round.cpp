/*
 * Turns the flat button into a rounded one by replacing only its base sheet; the checked and
 * pressed templates set by button_dark_flat stay in force.
 */
#include "ost/widgets/button_dark_round.h"

ost::button_dark_round::button_dark_round(const QString& text, QWidget* parent) : ost::button_dark_flat(text, parent)
{
    base_sheet = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border:1px solid rgb(75,75,75);background-color:rgb(68,68,68);border-radius:5px;font-size:12px;}"
        "QPushButton::checked{color:#d0d0d0;border:1px solid rgb(120,120,120);background-color:rgb(113,113,113);}"
        "QPushButton::hover{color:#d0d0d0;border:1px solid rgb(120,120,120);background-color:rgb(133,133,133);}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,228,228);font-size:10px;}");
    // Rebuilds the sheet again, because the flat constructor already built one from its own base
    // sheet.
    update_style();
}
