#pragma once

// Qt
#include <QPushButton>

namespace ost
{
// A push button that shows a 2-pixel rgb(222,222,222) frame for 200 ms after
// each click: drawn at highlight_rect when that is valid, otherwise through
// its style sheet.
class button : public QPushButton
{
    Q_OBJECT

public:
    explicit button(const QString& text = QString(), QWidget* parent = nullptr);
    // The frame is drawn from (left + 4, top + 4) to (right + 1, bottom + 1) of rect.
    button(QWidget* parent, const QRect& rect);

    bool highlight_active = false;
    QRect highlight_rect;

public slots:
    void deaktivate_highlight();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
}
