#pragma once

// Qt
#include <QCheckBox>
#include <QColor>

namespace ost
{
// The dark check box; its indicator comes from the toolkit's images, from the
// caller's images or from a plain colour (set_style).
class checkbox : public QCheckBox
{
    Q_OBJECT

public:
    explicit checkbox(const QString& text = QString(), QWidget* parent = nullptr);

    void set_style(int spacing, const QColor& indicator_colour, const QString& checked_image,
                   const QString& unchecked_image, const QColor& text_colour);
};
}
