#pragma once

// Qt
#include <QPushButton>

// STL
#include <memory>
#include <vector>

namespace ost
{
// A toggle button that keeps its group consistent: in an exclusive group one
// button stays checked. group lists every button of the group, this one too,
// and is shared by all of them; a destroyed button leaves it.
class button_toggle : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;
    ~button_toggle() override;

    void set_checked(bool checked);

    std::shared_ptr<std::vector<button_toggle*>> group;
    bool exclusive = false;
    QRect highlight_rect; // null: the first paint sets it to the button's size
    bool highlight_shown = false;
    bool highlight_checked = false;

public slots:
    void group_integrity_check();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    bool other_checked() const;
};
}
