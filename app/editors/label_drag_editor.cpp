/*
 * Shared label editor machinery. A press records current_label; the first move snapshots
 * order_at_lift and lifts the label out of the FlowLayout; each later move drags it and re-places
 * the drop marker. The release then selects the label, reorders every label by its screen
 * position, or deletes it when it was dropped outside. lift_pending is true between gestures and
 * from a press until the first move, and every mouse handler branches on it. Removed labels are
 * only marked, hidden and deleted later, so every walk over the children skips them.
 */
#include "editors/label_drag_editor.h"

// Local
#include "editors/FlowLayout.h"

// Qt
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

// STL
#include <algorithm>

namespace
{
const char* const released_property = "released_label";
}

// Both sheets use the same border width and padding, so selecting a label leaves its size
// unchanged.
const QString label_drag_editor::label_sheet_normal = QStringLiteral(
    "QLabel {color: rgb(198,213,210);border-image: none;background: none;background-color: #1c1c1c;"
    "border-style: solid;border-width: 1px;border-color:rgb(99,99,99);border-radius: 5px;padding: 1px 2px 2px 1px;}");
const QString label_drag_editor::label_sheet_selected = QStringLiteral(
    "QLabel {color: #000;border-image: none;background: none;background-color: rgb(192,213,201);"
    "border-style: solid;border-width: 1px; border-color:#000;border-radius: 5px;padding: 1px 2px 2px 1px;}");

label_drag_editor::label_drag_editor(const char* selection_property, QWidget* parent)
    : QWidget(parent), selection_property_name(selection_property)
{
    // The layout holds the label order; the drop marker is a child but joins the layout only while
    // a drag shows it.
    flow_layout = new FlowLayout(this, -1, -1, -1);
    setLayout(flow_layout);

    drop_marker = new QLabel(this);
    drop_marker->setPixmap(QPixmap(QStringLiteral(":/images/input_marker_drag_thumbs_small.png")));
    drop_marker->hide();
    drop_marker->setFixedSize(15, 20);
    drop_marker->setStyleSheet(QStringLiteral("border-image: none; border: none; background: none;"));
}

void label_drag_editor::update_drop_marker(bool show)
{
    if (!show) {
        drop_marker->hide();
        flow_layout->removeWidget(drop_marker);
        flow_layout->update();
        return;
    }

    if (flow_layout->indexOf(drop_marker) >= 0)
        flow_layout->removeWidget(drop_marker);
    QList<QWidget*> widgets;
    for (int i = 0; i < flow_layout->count(); ++i) {
        if (QWidget* widget = flow_layout->itemAt(i)->widget())
            widgets << widget;
    }
    // The marker is placed at the mouse point and sorted with the laid-out labels. Its index in
    // the sorted list is the layout slot it takes, e.g. 2 when two labels come before the mouse.
    drop_marker->move(last_mouse_pos);
    widgets << drop_marker;
    const int index = sort_by_position(widgets).indexOf(drop_marker);
    drop_marker->show();
    flow_layout->insertWidget(index, drop_marker);
}

bool label_drag_editor::label_position_less(const QWidget* a, const QWidget* b)
{
    const int ax = a->x(), ay = a->y(), aw = a->width(), ah = a->height();
    const int bx = b->x(), by = b->y(), bw = b->width(), bh = b->height();
    if (ax == bx && ay == by)
        return false;
    const int acx = ax + aw / 2, acy = ay + ah / 2;
    const int bcx = bx + bw / 2, bcy = by + bh / 2;
    // The clear cases come first. A center further left and not lower puts a first; further right
    // and not higher puts b first. Only diagonal and same-column pairs go on.
    if (acx < bcx && acy <= bcy)
        return true;
    if (acx > bcx && acy >= bcy)
        return false;
    // With both heights 20, a at y 0 (center 10) and b at y 40 give 10 < 30, so a is a row above.
    if (acy < bcy)
        return acy < by - ah / 2; // a stands a row above b
    // a goes first when its top is less than a quarter of b's height below b's top. With b at y 0
    // and height 20, a at y 4 gives -1 < 0 (before); a at y 5 gives 0 < 0 (not before).
    return ay - bh / 4 < by; // a counts as being in b's row
}

QList<QWidget*> label_drag_editor::sort_by_position(QList<QWidget*> widgets)
{
    // After the reversal, widgets the rule leaves unordered keep the later input one first, so a
    // drop marker appended last goes ahead of a label it ties with.
    std::reverse(widgets.begin(), widgets.end());
    // Stable insertion: a widget moves left only past neighbours it goes before.
    for (int i = 1; i < widgets.size(); ++i) {
        QWidget* moving = widgets[i];
        int j = i;
        // Each inner loop stops at j 0, so the sort ends within n*(n-1)/2 comparisons even though
        // the rule is not transitive.
        while (j > 0 && label_position_less(moving, widgets[j - 1])) {
            widgets[j] = widgets[j - 1];
            --j;
        }
        widgets[j] = moving;
    }
    return widgets;
}

void label_drag_editor::mark_released(QWidget* label)
{
    // The mark stays until the label is deleted; hiding it keeps childAt from returning it.
    label->setProperty(released_property, true);
    label->hide();
}

bool label_drag_editor::is_released(const QObject* object)
{
    return object->property(released_property).toBool();
}

QList<QLabel*> label_drag_editor::live_labels() const
{
    QList<QLabel*> labels;
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label != drop_marker && !is_released(label))
            labels << label;
    }
    return labels;
}

QList<QWidget*> label_drag_editor::labels_in_layout() const
{
    QList<QWidget*> labels;
    for (int i = 0; i < flow_layout->count(); ++i) {
        QWidget* widget = flow_layout->itemAt(i)->widget();
        if (widget && widget != drop_marker)
            labels << widget;
    }
    return labels;
}

bool label_drag_editor::is_selected(const QWidget* label) const
{
    return label->property(selection_property_name).toBool();
}

void label_drag_editor::set_selected(QWidget* label, bool selected)
{
    label->setStyleSheet(selected ? label_sheet_selected : label_sheet_normal);
    label->setProperty(selection_property_name, selected);
}

void label_drag_editor::deselect_labels(bool notify)
{
    for (QLabel* label : live_labels()) {
        if (!is_selected(label))
            continue;
        if (notify)
            label_deselected();
        set_selected(label, false);
    }
}

void label_drag_editor::release_label(QWidget* label)
{
    mark_released(label);
    flow_layout->removeWidget(label);
    // Clearing this now, before the deferred deletion, sends a release that ends a drag into the
    // null branch of mouseReleaseEvent.
    if (current_label == label)
        current_label = nullptr;
    label->deleteLater();
}

void label_drag_editor::label_pressed(QWidget*) {}

void label_drag_editor::label_deselected() {}

void label_drag_editor::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A second button pressed during a drag must not start another gesture.
    if (current_label && !lift_pending)
        return;

    // childAt skips hidden widgets, so neither the marker nor a released label is ever hit.
    current_label = childAt(event->pos());
    if (!current_label) {
        deselect_labels(true);
        return;
    }
    // Ctrl+click only toggles selection; clearing current_label keeps it from becoming a drag.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        set_selected(current_label, !is_selected(current_label));
        current_label = nullptr;
        return;
    }
    // A plain press does not select yet; selection happens on release if the mouse did not move.
    label_pressed(current_label);
    last_mouse_pos = event->pos();
}

void label_drag_editor::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!current_label)
        return;

    // The first move starts the drag. It saves the order for the change test in drop_inside, takes
    // the label out of the layout so it can follow the mouse, and raises it above its siblings.
    if (lift_pending) {
        order_at_lift.clear();
        for (QWidget* label : labels_in_layout())
            order_at_lift << label;
        flow_layout->removeWidget(current_label);
        current_label->raise();
        lift_pending = false;
    }
    current_label->move(current_label->pos() + (event->pos() - last_mouse_pos));
    last_mouse_pos = event->pos();
    update_drop_marker(true);
}

void label_drag_editor::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!current_label) {
        // The dragged label went away during the drag: end the gesture.
        if (!lift_pending) {
            update_drop_marker(false);
            lift_pending = true;
        }
        return;
    }

    update_drop_marker(false);
    if (lift_pending) {
        deselect_labels(true);
        set_selected(current_label, true);
    } else if (current_label->geometry().intersects(rect())) {
        drop_inside();
    } else {
        release_label(current_label);
        labels_changed();
    }
    lift_pending = true;
    current_label = nullptr;
}

void label_drag_editor::drop_inside()
{
    // Every live child, the dragged label and the drop marker included.
    QList<QWidget*> widgets;
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!is_released(label))
            widgets << label;
    }
    widgets = sort_by_position(widgets);

    // Emptying the layout deletes only its items; the widgets are added back in sorted order.
    while (QLayoutItem* item = flow_layout->takeAt(0))
        delete item;
    for (QWidget* widget : widgets)
        flow_layout->addWidget(widget);
    flow_layout->invalidate();

    const QList<QWidget*> new_order = labels_in_layout();
    // Entries of order_at_lift read null once their label is deleted, which counts as a change.
    // For example, A B C with A dropped after C gives B C A and a signal; a drop back in place
    // gives none.
    bool changed = new_order.size() != order_at_lift.size();
    for (int i = 0; !changed && i < new_order.size(); ++i)
        changed = new_order[i] != order_at_lift[i].data();
    order_at_lift.clear();
    if (changed)
        labels_changed();
}

void label_drag_editor::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Every key is accepted, so none reaches the parent; only Backspace and Delete do anything.
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return;

    bool removed = false;
    for (QLabel* label : live_labels()) {
        if (is_selected(label)) {
            release_label(label);
            removed = true;
        }
    }
    if (removed)
        labels_changed();
}

// The focused editor already receives every key and accepts the ones it
// handles, so no keyboard grab is needed (on X11 it would take the whole
// display's keyboard).
void label_drag_editor::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    event->accept();
}

void label_drag_editor::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    event->accept();
}
