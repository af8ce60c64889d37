#pragma once

// Local
#include "ost/widgets/button_dark_flat.h"

namespace ost
{
// A flat dark button with a rounded rgb(68,68,68) background and a 1-pixel border.
class button_dark_round : public ost::button_dark_flat
{
    Q_OBJECT

public:
    explicit button_dark_round(const QString& text = QString(), QWidget* parent = nullptr);
};
}
