/*
 * A push button that frames itself for 200 ms after each release. The frame is painted at
 * highlight_rect when that rect is valid; otherwise the style sheet's 2px margin is swapped for a
 * 2px border. The release handler emits the click signals itself and arms a single-shot timer that
 * calls deaktivate_highlight.
 */
#include "ost/widgets/button.h"

// Local
#include "ost/widgets/stylesheet.h"

// Qt
#include <QPainter>
#include <QTimer>

namespace
{
// A default QRect (left 0, right -1) counts as invalid, so buttons built from text alone use the
// style-sheet frame.
bool is_invalid(const QRect& rect)
{
    return rect.right() < rect.left() || rect.bottom() < rect.top();
}
}

ost::button::button(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    ost::qt::merge_style_properties(this, QStringLiteral("border:none;margin:2px 2px 2px 2px;"));
    setFocusPolicy(Qt::NoFocus);
}

ost::button::button(QWidget* parent, const QRect& rect) : button(QString(), parent)
{
    // Example: a rect from (0,0) to (19,19) gives a frame from (4,4) to (20,20).
    highlight_rect = QRect(QPoint(rect.left() + 4, rect.top() + 4), QPoint(rect.right() + 1, rect.bottom() + 1));
}

void ost::button::mouseReleaseEvent(QMouseEvent*)
{
    // The click signals are emitted here, not by the standard release
    // handling; the pressed state still has to end.
    setDown(false);
    // A 2px border in place of the 2px margin leaves the content area the same size.
    if (is_invalid(highlight_rect))
        ost::qt::merge_style_properties(this,
                                        QStringLiteral("margin:0px 0px 0px 0px;border:2px solid rgb(222,222,222);"));
    QTimer::singleShot(200, this, &ost::button::deaktivate_highlight);
    highlight_active = true;
    update();
    emit clicked(false);
    emit released();
    emit toggled(isChecked());
}

void ost::button::deaktivate_highlight()
{
    if (is_invalid(highlight_rect))
        ost::qt::merge_style_properties(this, QStringLiteral("border:none;margin:2px 2px 2px 2px;"));
    highlight_active = false;
    update();
}

void ost::button::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (is_invalid(highlight_rect) || !highlight_active)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(222, 222, 222), 2));
    painter.drawRect(highlight_rect);
}
