#pragma once

// Qt
#include <QProxyStyle>

namespace ost
{
// The application style: the platform style with settable tooltip delays and
// sliders that jump to a left click on their groove. GUI thread only.
class proxy_style : public QProxyStyle
{
    Q_OBJECT

public:
    proxy_style();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    int tooltip_delay = 0; // ms of hovering before a tooltip shows
    int tooltip_cooldown = 0; // ms after a tooltip closed in which the next shows at once

public slots:
    void set_tooltip_delay(int delay);
    void set_tooltip_cooldown(int cooldown);
};
}
