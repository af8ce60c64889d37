#pragma once

// Local
#include "ost/widgets/button_toggle.h"

namespace ost
{
// A toggle button showing checked_image or unchecked_image as its background.
class button_toggle_switch : public ost::button_toggle
{
    Q_OBJECT

public:
    using ost::button_toggle::button_toggle;

    QString unchecked_image;
    QString checked_image;
    bool toggle_on_press = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString switch_sheet() const;
};
}
