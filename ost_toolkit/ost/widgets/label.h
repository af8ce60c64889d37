#pragma once

// Qt
#include <QLabel>

// STL
#include <functional>

class QPainter;

namespace ost
{
// A label whose painting an owner can take over with custom_paint.
class label : public QLabel
{
public:
    explicit label(const QString& text = QString(), QWidget* parent = nullptr);

    // When set, replaces the label's own text or pixmap painting.
    std::function<void(QPainter&)> custom_paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
}
