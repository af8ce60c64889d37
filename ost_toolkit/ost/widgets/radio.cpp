/*
 * Builds a radio button whose text spacing comes from the spacing member, and whose four indicator
 * states and tooltip use the toolkit's dark images and colours.
 */
#include "ost/widgets/radio.h"

// Local
#include "ost/widgets/gui_resources.h"

ost::radio::radio(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    // Called before the sheet that names the :/gui/radio/ images.
    ost::init_gui_resources();
    setStyleSheet(
        QStringLiteral("QRadioButton{spacing:%1px;}"
                       "QRadioButton::indicator:enabled:unchecked{image:url(:/gui/radio/unchecked.png);}"
                       "QRadioButton::indicator:enabled:checked{image:url(:/gui/radio/checked.png);}"
                       "QRadioButton::indicator:!enabled:unchecked{image:url(:/gui/radio/disabled_unchecked.png);}"
                       "QRadioButton::indicator:!enabled:checked{image:url(:/gui/radio/disabled_checked.png);}"
                       "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
            .arg(spacing));
}
