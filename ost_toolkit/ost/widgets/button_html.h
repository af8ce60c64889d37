#pragma once

// Local
#include "ost/widgets/button.h"

namespace ost
{
// An ost::button whose face is rendered HTML on a transparent ground.
class button_html : public ost::button
{
    Q_OBJECT

public:
    explicit button_html(const QString& html, QWidget* parent = nullptr);
    explicit button_html(QWidget* parent = nullptr);
};
}
