/*
 * Keeps toggle buttons that share one group list consistent: checking one unchecks the rest, and
 * an exclusive button refuses to lose the group's last check. Each button erases itself from the
 * shared list when it is destroyed. It may also draw a light 2-pixel frame over itself, which
 * follows the checked state when highlight_checked is set.
 */
#include "ost/widgets/button_toggle.h"

// Qt
#include <QPainter>

// STL
#include <algorithm>

ost::button_toggle::~button_toggle()
{
    // Erases every entry equal to this, so a button listed twice leaves the list fully.
    if (group)
        group->erase(std::remove(group->begin(), group->end(), this), group->end());
}

bool ost::button_toggle::other_checked() const
{
    if (!group)
        return false;
    return std::any_of(group->begin(), group->end(),
                       [this](const button_toggle* other) { return other != this && other->isChecked(); });
}

void ost::button_toggle::set_checked(bool checked)
{
    // The only checked button of an exclusive group stays checked, whatever is asked. With no
    // group, other_checked is false, so a checked exclusive button on its own can never be
    // unchecked here.
    if (exclusive && isChecked() && !other_checked())
        return;
    // A checked result then unchecks each other member through set_checked, iterating over a copy
    // of the list.
    setChecked(checked);
    // The state reached: a button that cannot be checked leaves the group alone.
    if (isChecked() && group)
        for (button_toggle* other : std::vector<button_toggle*>(*group))
            if (other != this)
                other->set_checked(false);
    if (highlight_checked)
        highlight_shown = isChecked();
}

void ost::button_toggle::group_integrity_check()
{
    // Restores the exclusive rule by checking this button when nothing in the group is checked.
    if (exclusive && !isChecked() && !other_checked())
        set_checked(true);
    if (isChecked() && group)
        for (button_toggle* other : std::vector<button_toggle*>(*group))
            if (other != this)
                other->set_checked(false);
}

void ost::button_toggle::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    if (highlight_checked)
        highlight_shown = isChecked();
    // repaint draws at once, so the frame shows the new state before the event returns.
    repaint();
}

void ost::button_toggle::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractButton::mouseReleaseEvent(event);
    if (highlight_checked)
        highlight_shown = isChecked();
    repaint();
}

void ost::button_toggle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is handled as another press rather than as a double click.
    mousePressEvent(event);
}

void ost::button_toggle::paintEvent(QPaintEvent* event)
{
    // This is set only once, so a later resize keeps the first size; for example, an 80x24 button
    // gets a frame from (1,1) to (80,24).
    if (highlight_rect.isNull())
        highlight_rect = QRect(QPoint(1, 1), QPoint(width(), height()));
    if (highlight_checked)
        highlight_shown = isChecked();
    // The base button paints first so that the frame lies on top of it.
    QPushButton::paintEvent(event);
    if (!highlight_shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(222, 222, 222), 2));
    painter.drawRect(highlight_rect);
}

bool ost::button_toggle::hitButton(const QPoint& position) const
{
    return QPushButton::hitButton(position);
}
