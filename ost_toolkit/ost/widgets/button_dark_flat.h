#pragma once

// Local
#include "ost/widgets/button_dark.h"

namespace ost
{
// A dark button with grey 12 px text on the transparent "blank" skin.
class button_dark_flat : public ost::button_dark
{
    Q_OBJECT

public:
    explicit button_dark_flat(const QString& text = QString(), QWidget* parent = nullptr);
};
}
