#pragma once

// Local
#include "ost/widgets/checkbox.h"

// Qt
#include <QImage>

namespace ost
{
// A check box that paints one of three images of its owner's choice, scaled to
// a height of 14 pixels, at its left edge.
class checkbox_flat : public ost::checkbox
{
    Q_OBJECT

public:
    using ost::checkbox::checkbox;

    QImage checked_image;
    QImage unchecked_image;
    QImage disabled_image;

protected:
    void paintEvent(QPaintEvent* event) override;
};
}
