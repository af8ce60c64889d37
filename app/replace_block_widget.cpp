/*
 * Keeps the replacement pairs as labels on a flow layout. replacement_map answers only whether a
 * search text is present and what it maps to, while replacements() reads the order from the
 * layout, since the map sorts by key. The add and remove methods change map and labels together
 * and emit blocks_changed for user changes. The mouse handlers press, lift the label on the first
 * move, drag it with a drop marker, and on release select it, reorder, or remove it when dropped
 * outside. Removed labels are marked released before deleteLater, so lookups skip them until they
 * are gone.
 */
#include "replace_block_widget.h"

// Local
#include "FlowLayout.h"
#include "filename_blocks_widget.h"
#include "ost/message_box.h"

// Qt
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace
{
const char* const what_property = "replace_what";
const char* const with_property = "replace_with";
const char* const selected_property = "is_selected";
}

replace_block_widget::replace_block_widget(QWidget* parent)
    : QWidget(parent)
{
    flow_layout = new FlowLayout(this, -1, -1, -1);
    flow_layout->setContentsMargins(3, 3, 0, 0);
    flow_layout->setSpacing(0);
    setLayout(flow_layout);

    // Shown only while dragging, at the layout slot the dragged label would take.
    drop_marker = new QLabel(this);
    drop_marker->setPixmap(QPixmap(QStringLiteral(":/images/input_marker_drag_thumbs_small.png")));
    drop_marker->hide();
    drop_marker->setFixedSize(15, 20);
    drop_marker->setStyleSheet(QStringLiteral("border-image: none; border: none; background: none;"));
}

void replace_block_widget::add_replacement(const QString& what, const QString& with, bool quiet)
{
    // Equal pairs change nothing and emit no signal.
    if (replacement_map.contains(what))
    {
        const QString current = replacement_map.value(what);
        if (current == with)
            return;
        if (!quiet)
        {
            const QMessageBox::StandardButton answer = ost::message_box::question(
                this, tr("Replace substitution?"),
                tr("Do you want to replace the current substitution for '%1' ('%2') with '%3'?")
                    .arg(what, current, with),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes)
            {
                // A refusal still emits blocks_changed.
                emit blocks_changed();
                return;
            }
            // The box ran an event loop; the pair may have gone meanwhile.
            if (!replacement_map.contains(what))
            {
                // Recursing lands in the insert branch below, adding the pair as a new label.
                add_replacement(what, with, quiet);
                return;
            }
        }
        replacement_map[what] = with;
        for (QLabel* label : pair_label_children())
        {
            if (label->property(what_property).toString() == what)
            {
                set_label_text(label, what, with);
                break;
            }
        }
    }
    else
    {
        // New labels go to the end of the layout, so insertion order is the pair order.
        replacement_map.insert(what, with);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(filename_blocks_widget::label_sheet_normal);
        label->setProperty(selected_property, false);
        set_label_text(label, what, with);
        flow_layout->addWidget(label);
    }
    if (!quiet)
        emit blocks_changed();
}

QList<presets_model::replacement_block_type> replace_block_widget::replacements() const
{
    QList<presets_model::replacement_block_type> result;
    for (const QWidget* label : pair_labels_in_layout())
        result << presets_model::replacement_block_type(label->property(what_property).toString(),
                                                        label->property(with_property).toString());
    return result;
}

void replace_block_widget::set_replacements(const QList<presets_model::replacement_block_type>& pairs)
{
    remove_all_replacements();
    for (const presets_model::replacement_block_type& pair : pairs)
        add_replacement(pair.first, pair.second, true);
    emit blocks_changed();
}

void replace_block_widget::clear_replacements()
{
    remove_all_replacements();
    emit blocks_changed();
}

void replace_block_widget::remove_all_replacements()
{
    replacement_map.clear();
    for (QLabel* label : pair_label_children())
    {
        // Marked released first: deleteLater deletes later, and until then findChildren would
        // still return the label.
        filename_blocks_widget::mark_released(label);
        flow_layout->removeWidget(label);
        // current_label is cleared so the mouse handlers end the drag instead of using a deleted
        // label.
        if (current_label == label)
            current_label = nullptr;
        label->deleteLater();
    }
}

void replace_block_widget::remove_label(QWidget* label)
{
    flow_layout->removeWidget(label);
    replacement_map.remove(label->property(what_property).toString());
    filename_blocks_widget::mark_released(label);
    if (current_label == label)
        current_label = nullptr;
    label->deleteLater();
}

void replace_block_widget::remove_replacement(const QString& what)
{
    replacement_map.remove(what);
    for (QLabel* label : pair_label_children())
    {
        if (label->property(what_property).toString() == what)
        {
            remove_label(label);
            break;
        }
    }
    // Emitted even when no pair had that search text.
    emit blocks_changed();
}

void replace_block_widget::set_label_text(QLabel* label, const QString& what, const QString& with)
{
    // An empty replacement reads as a deletion. The properties keep the raw texts that
    // replacements() reads back.
    if (!with.isEmpty())
        label->setText(tr("%1 to %2").arg(what, with));
    else
        label->setText(tr("Delete %1").arg(what));
    label->setProperty(what_property, what);
    label->setProperty(with_property, with);
}

void replace_block_widget::deselect_all()
{
    for (QLabel* label : pair_label_children())
    {
        if (is_selected(label))
            set_selected(label, false);
    }
}

void replace_block_widget::update_drop_marker(bool show)
{
    if (!show)
    {
        drop_marker->hide();
        flow_layout->removeWidget(drop_marker);
        flow_layout->update();
        return;
    }

    // Taken out so that, sorted among the others, its index counts only layout widgets.
    if (flow_layout->indexOf(drop_marker) >= 0)
        flow_layout->removeWidget(drop_marker);
    QList<QWidget*> widgets;
    for (int i = 0; i < flow_layout->count(); ++i)
    {
        if (QWidget* widget = flow_layout->itemAt(i)->widget())
            widgets << widget;
    }
    drop_marker->move(last_mouse_pos);
    widgets << drop_marker;
    // The marker's index among widgets sorted by position is where it is inserted in the layout.
    const int index = filename_blocks_widget::sort_by_position(widgets).indexOf(drop_marker);
    drop_marker->show();
    flow_layout->insertWidget(index, drop_marker);
}

bool replace_block_widget::is_selected(const QWidget* label)
{
    return label->property(selected_property).toBool();
}

void replace_block_widget::set_selected(QWidget* label, bool selected)
{
    label->setStyleSheet(selected ? filename_blocks_widget::label_sheet_selected
                                  : filename_blocks_widget::label_sheet_normal);
    label->setProperty(selected_property, selected);
}

QList<QLabel*> replace_block_widget::pair_label_children() const
{
    QList<QLabel*> labels;
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    {
        // Unlike pair_labels_in_layout, this includes a lifted label, which is out of the layout
        // during a drag.
        if (label != drop_marker && !filename_blocks_widget::is_released(label))
            labels << label;
    }
    return labels;
}

QList<QWidget*> replace_block_widget::pair_labels_in_layout() const
{
    QList<QWidget*> labels;
    for (int i = 0; i < flow_layout->count(); ++i)
    {
        QWidget* widget = flow_layout->itemAt(i)->widget();
        if (widget && widget != drop_marker)
            labels << widget;
    }
    return labels;
}

void replace_block_widget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A second button pressed during a drag must not start another gesture.
    if (current_label && !lift_pending)
        return;

    current_label = childAt(event->pos());
    if (!current_label)
    {
        deselect_all();
        return;
    }
    // Ctrl toggles selection and clears current_label, so no drag follows.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
    {
        set_selected(current_label, !is_selected(current_label));
        current_label = nullptr;
        return;
    }
    last_mouse_pos = event->pos();
}

void replace_block_widget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!current_label)
        return;

    // On the first move after a press: the order is kept through QPointer so a deleted label reads
    // as null, then the label leaves the layout and is raised above its siblings.
    if (lift_pending)
    {
        order_at_lift.clear();
        for (QWidget* label : pair_labels_in_layout())
            order_at_lift << label;
        flow_layout->removeWidget(current_label);
        current_label->raise();
        lift_pending = false;
    }
    // Moves by the mouse's delta since the last event, keeping the grab point.
    current_label->move(current_label->pos() + (event->pos() - last_mouse_pos));
    last_mouse_pos = event->pos();
    update_drop_marker(true);
}

void replace_block_widget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!current_label)
    {
        // The dragged label went away during the drag: end the gesture.
        if (!lift_pending)
        {
            update_drop_marker(false);
            lift_pending = true;
        }
        return;
    }

    update_drop_marker(false);
    // Still pending means no move happened: a click selects only this label.
    if (lift_pending)
    {
        deselect_all();
        set_selected(current_label, true);
    }
    else if (current_label->geometry().intersects(rect()))
    {
        drop_inside();
    }
    else
    {
        remove_label(current_label);
        emit blocks_changed();
    }
    lift_pending = true;
    current_label = nullptr;
}

void replace_block_widget::drop_inside()
{
    QList<QWidget*> widgets;
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (!filename_blocks_widget::is_released(label))
            widgets << label;
    }
    // The dropped label takes the place its position gives it among the others.
    widgets = filename_blocks_widget::sort_by_position(widgets);

    // takeAt leaves the widgets alive; only the layout items are deleted.
    while (QLayoutItem* item = flow_layout->takeAt(0))
        delete item;
    for (QWidget* widget : widgets)
        flow_layout->addWidget(widget);
    flow_layout->invalidate();

    const QList<QWidget*> new_order = pair_labels_in_layout();
    // Compared with the order at lift, a deleted label's null pointer differs; the signal goes out
    // only if the order changed.
    bool changed = new_order.size() != order_at_lift.size();
    for (int i = 0; !changed && i < new_order.size(); ++i)
        changed = new_order[i] != order_at_lift[i].data();
    order_at_lift.clear();
    if (changed)
        emit blocks_changed();
}

void replace_block_widget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return;

    bool removed = false;
    // Every selected label goes, with one signal for all of them.
    for (QLabel* label : pair_label_children())
    {
        if (is_selected(label))
        {
            remove_label(label);
            removed = true;
        }
    }
    if (removed)
        emit blocks_changed();
}

// No keyboard grab: the focused editor already receives every key (see the
// block editor).
void replace_block_widget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    event->accept();
}

void replace_block_widget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    event->accept();
}
