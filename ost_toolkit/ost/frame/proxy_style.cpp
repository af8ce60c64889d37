/*
 * Answers the application's style hints. The two tooltip timings come from public fields, seeded
 * from the style already installed and changed through the slots. A left click on a slider groove
 * jumps there, and every other hint goes to the platform style.
 */
#include "ost/frame/proxy_style.h"

// Qt
#include <QApplication>

namespace ost
{
proxy_style::proxy_style() : QProxyStyle()
{
    // With no style installed yet, both timings stay 0.
    if (QStyle* current = QApplication::style()) {
        tooltip_delay = current->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
        tooltip_cooldown = current->styleHint(QStyle::SH_ToolTip_FallAsleepDelay);
    }
}

int proxy_style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    switch (hint) {
    case QStyle::SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    case QStyle::SH_ToolTip_WakeUpDelay:
        return tooltip_delay;
    case QStyle::SH_ToolTip_FallAsleepDelay:
        return tooltip_cooldown;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void proxy_style::set_tooltip_delay(int delay)
{
    tooltip_delay = delay;
}

void proxy_style::set_tooltip_cooldown(int cooldown)
{
    tooltip_cooldown = cooldown;
}
}
