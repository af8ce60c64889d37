/*
 * Styles a dark check box entirely through one style sheet built by set_style. The sheet sets text
 * spacing and colour first, then indicator rules taken from the caller's images, the toolkit's
 * images or a flat colour. The constructor applies the default look, and each call replaces the
 * whole sheet.
 */
#include "ost/widgets/checkbox.h"

// Local
#include "ost/widgets/gui_resources.h"

ost::checkbox::checkbox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // Called before the first sheet that refers to :/gui/checkbox images.
    ost::init_gui_resources();
    // A fully transparent black indicator colour with no images selects the toolkit-image branch
    // below.
    set_style(4, QColor(0, 0, 0, 0), QString(), QString(), QColor(198, 213, 210));
}

void ost::checkbox::set_style(int spacing, const QColor& indicator_colour, const QString& checked_image,
                              const QString& unchecked_image, const QColor& text_colour)
{
    QString sheet =
        QStringLiteral("QCheckBox{spacing:%1px;color:rgb(%2,%3,%4);}"
                       "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
            .arg(spacing)
            .arg(text_colour.red())
            .arg(text_colour.green())
            .arg(text_colour.blue());

    // Both images cover enabled and disabled states alike. An unchecked box is 14 px plus a 1 px
    // border on each side and a checked one is 10 px plus a 3 px border on each side, so both
    // measure 16 px across.
    if (!checked_image.isEmpty() && !unchecked_image.isEmpty()) {
        sheet +=
            QStringLiteral(
                "QCheckBox::indicator:enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
                "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
                "QCheckBox::indicator:!enabled:unchecked{image:url(%3);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
                "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}")
                .replace(QLatin1String("%2"), checked_image)
                .replace(QLatin1String("%3"), unchecked_image);
    } else if (!checked_image.isEmpty()) {
        // With only a checked image, unchecked states fall back to the toolkit's images. An
        // unchecked image given alone is ignored, and the call drops to the branches below.
        sheet +=
            QStringLiteral(
                "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
                "QCheckBox::indicator:enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}"
                "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
                "QCheckBox::indicator:!enabled:checked{image:url(%2);border:3px solid rgb(255,255,255);width:10px;height:10px;}")
                .replace(QLatin1String("%2"), checked_image);
    } else if (indicator_colour.rgba() == 0) {
        // Compares the packed ARGB value, so only transparent black picks the toolkit images.
        // QColor(255,0,0,0) has alpha 0 but rgba() 0x00ff0000, so it goes to the colour branch.
        sheet +=
            QStringLiteral("QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}"
                           "QCheckBox::indicator:enabled:checked{image:url(:/gui/checkbox/checked.png);}"
                           "QCheckBox::indicator:!enabled:unchecked{image:url(:/gui/checkbox/disabled_unchecked.png);}"
                           "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}");
    } else {
        // The colour indicator has the same fill whether checked or not; only the border and box
        // size differ, and enabled and disabled look the same.
        sheet +=
            QStringLiteral(
                "QCheckBox::indicator:unchecked{background-color:rgba(%2,%3,%4,%5);border:1px solid rgb(99,99,99);width:14px;height:14px;}"
                "QCheckBox::indicator:checked{background-color:rgba(%2,%3,%4,%5);border:3px solid rgb(255,255,255);width:10px;height:10px;}")
                .replace(QLatin1String("%2"), QString::number(indicator_colour.red()))
                .replace(QLatin1String("%3"), QString::number(indicator_colour.green()))
                .replace(QLatin1String("%4"), QString::number(indicator_colour.blue()))
                .replace(QLatin1String("%5"), QString::number(indicator_colour.alpha()));
    }
    // Replaces any sheet set earlier, including one from a previous call.
    setStyleSheet(sheet);
}
