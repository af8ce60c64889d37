#pragma once

// Qt
#include <QLabel>

namespace ost
{
// A label that acts as a link: pointing-hand cursor, underlined while the
// mouse is over it, clicked() at the left button's press.
class clickable_label : public QLabel
{
    Q_OBJECT

public:
    explicit clickable_label(const QString& text = QString(), QWidget* parent = nullptr);

    bool underline_on_hover = true;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void apply_decoration(const QString& decoration);

    Qt::KeyboardModifiers pressed_modifiers = Qt::NoModifier;
};
}
