#pragma once

// Qt
#include <QPushButton>

// STL
#include <functional>

class QPainter;

namespace ost
{
// A push button painted only by custom_paint (nothing when it is empty).
class button_custom : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    std::function<void(QPainter&)> custom_paint;
    std::function<void(QDropEvent*)> on_drop;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
}
