/*
 * Block editor that keeps each filename block as a framed label on a FlowLayout, with its (type,
 * value) pair in the filename_block property and the layout order as the block order; it runs the
 * whole drag gesture itself. A press stores current_label; the first move snapshots order_at_lift,
 * lifts the label out of the layout and clears lift_pending. Later moves drag the label and let
 * update_drop_marker place the marker through sort_by_position. The release selects the label,
 * reorders through drop_inside, or deletes it. Deleted labels are marked released and hidden until
 * deleteLater runs, and every walk over the children skips them.
 */
#include "filename_blocks_widget.h"

// Local
#include "FlowLayout.h"
#include "ost/input_dialog.h"

// Qt
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

// STL
#include <algorithm>

namespace
{
// Names of the dynamic properties kept on each label: the block pair, the selection flag and the
// released mark.
const char* const block_property = "filename_block";
const char* const selected_property = "block_selected";
const char* const released_property = "released_label";

// One row of block_texts; text is marked for extraction under the filename_blocks_widget context,
// the one this class's tr uses.
struct block_text_entry
{
    int type;
    int variant;
    const char* text;
};

// Label texts of the block types 2 to 7 by variant.
const block_text_entry block_texts[] = {
    {2, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", "<original filename>")},
    {2, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", "<original filename without numbers>")},
    {2, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", "<only numbers from original filename>")},
    {3, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: DD")},
    {3, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: MM")},
    {3, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: YYYY")},
    {3, 4, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: YYYY-MM-DD")},
    {3, 5, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: DD-MM-YYYY")},
    {3, 6, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: YYYY_MM_DD")},
    {3, 7, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: DD_MM_YYYY")},
    {3, 8, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: YYYY.MM.DD")},
    {3, 9, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: DD.MM.YYYY")},
    {3, 10, QT_TRANSLATE_NOOP("filename_blocks_widget", "Date: YY")},
    {4, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (HH)")},
    {4, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (MM)")},
    {4, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (SS)")},
    {4, 4, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (HH-MM)")},
    {4, 5, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (HH_MM)")},
    {4, 6, QT_TRANSLATE_NOOP("filename_blocks_widget", "Time: (HH.MM)")},
    {5, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", "_")},
    {5, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", "-")},
    {5, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", ".")},
    {5, 4, QT_TRANSLATE_NOOP("filename_blocks_widget", ",")},
    {5, 5, QT_TRANSLATE_NOOP("filename_blocks_widget", "'space'")},
    {6, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", "<fstop>")},
    {6, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", "<iso>")},
    {6, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", "<focal length>")},
    {6, 4, QT_TRANSLATE_NOOP("filename_blocks_widget", "<lens>")},
    {6, 5, QT_TRANSLATE_NOOP("filename_blocks_widget", "<camera>")},
    {6, 6, QT_TRANSLATE_NOOP("filename_blocks_widget", "<resolution (a x b)>")},
    {6, 7, QT_TRANSLATE_NOOP("filename_blocks_widget", "<resolution (MP)>")},
    {6, 8, QT_TRANSLATE_NOOP("filename_blocks_widget", "<shutter speed (s)>")},
    {6, 9, QT_TRANSLATE_NOOP("filename_blocks_widget", "<user comment>")},
    {7, 1, QT_TRANSLATE_NOOP("filename_blocks_widget", ".(as is)")},
    {7, 2, QT_TRANSLATE_NOOP("filename_blocks_widget", ".FORMAT")},
    {7, 3, QT_TRANSLATE_NOOP("filename_blocks_widget", ".format")},
    {7, 4, QT_TRANSLATE_NOOP("filename_blocks_widget", ".jpeg -> .jpg")},
    {7, 5, QT_TRANSLATE_NOOP("filename_blocks_widget", ".jpg -> .jpeg")},
    {7, 6, QT_TRANSLATE_NOOP("filename_blocks_widget", ".tiff -> .tif")},
    {7, 7, QT_TRANSLATE_NOOP("filename_blocks_widget", ".tif -> .tiff")},
};

// A label without a block property, or holding a value of another type, reads as type 0 with an
// invalid value.
presets_model::filename_block_type block_of(const QWidget* label)
{
    const QVariant value = label->property(block_property);
    if (value.userType() == qMetaTypeId<presets_model::filename_block_type>())
        return qvariant_cast<presets_model::filename_block_type>(value);
    return presets_model::filename_block_type(0, QVariant());
}
}

// Both sheets share border width and padding, so selecting a label does not change its size.
const QString filename_blocks_widget::label_sheet_normal = QStringLiteral(
    "QLabel {color: rgb(198,213,210);border-image: none;background: none;background-color: #1c1c1c;"
    "border-style: solid;border-width: 1px;border-color:rgb(99,99,99);border-radius: 5px;padding: 1px 2px 2px 1px;}");
const QString filename_blocks_widget::label_sheet_selected = QStringLiteral(
    "QLabel {color: #000;border-image: none;background: none;background-color: rgb(192,213,201);"
    "border-style: solid;border-width: 1px; border-color:#000;border-radius: 5px;padding: 1px 2px 2px 1px;}");

filename_blocks_widget::filename_blocks_widget(QWidget* parent)
    : QWidget(parent)
{
    // The marker is a child from the start but enters the layout only while a drag shows it.
    flow_layout = new FlowLayout(this, -1, -1, -1);
    setLayout(flow_layout);

    drop_marker = new QLabel(this);
    drop_marker->setPixmap(QPixmap(QStringLiteral(":/images/input_marker_drag_thumbs_small.png")));
    drop_marker->hide();
    drop_marker->setFixedSize(15, 20);
    drop_marker->setStyleSheet(QStringLiteral("border-image: none; border: none; background: none;"));
}

QString filename_blocks_widget::block_text(int type, const QVariant& value)
{
    if (type == presets_model::text)
        return value.toString();
    // Number blocks need a number_block_type value: first "img" and second 3 show "img(3)"; any
    // other value shows "(0)".
    if (type == presets_model::number)
    {
        if (value.userType() != qMetaTypeId<presets_model::number_block_type>())
            return QStringLiteral("(0)");
        const auto number = qvariant_cast<presets_model::number_block_type>(value);
        return QStringLiteral("%1(%2)").arg(number.first, QString::number(number.second));
    }
    // Other types are found by (type, value as int) in block_texts; no match, e.g. type 7 variant
    // 8, gives an empty text.
    const int variant = value.toInt();
    for (const block_text_entry& entry : block_texts)
    {
        if (entry.type == type && entry.variant == variant)
            return tr(entry.text);
    }
    return QString();
}

void filename_blocks_widget::add_block(int type, const QVariant& value, bool notify)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(label_sheet_normal);
    // New blocks always go to the end of the layout, and so to the end of blocks().
    flow_layout->addWidget(label);
    label->setProperty(block_property, QVariant::fromValue(presets_model::filename_block_type(type, value)));
    label->setText(block_text(type, value));
    // notify false lets set_blocks fill a whole recipe with one signal at its end.
    if (notify)
        emit filename_blocks_changed();
}

QList<presets_model::filename_block_type> filename_blocks_widget::blocks() const
{
    QList<presets_model::filename_block_type> result;
    for (const QWidget* label : block_labels_in_layout())
        result << block_of(label);
    return result;
}

void filename_blocks_widget::clear_blocks()
{
    remove_all_blocks();
    emit filename_blocks_changed();
}

// The old labels go first and the new ones are added quietly; the signal is emitted even for an
// empty list.
void filename_blocks_widget::set_blocks(const QList<presets_model::filename_block_type>& new_blocks)
{
    remove_all_blocks();
    for (const presets_model::filename_block_type& block : new_blocks)
        add_block(block.first, block.second, false);
    emit filename_blocks_changed();
}

void filename_blocks_widget::remove_all_blocks()
{
    // Deleted at once rather than released, including labels still waiting for deleteLater; only
    // the marker survives.
    const QList<QLabel*> labels = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels)
    {
        if (label != drop_marker)
            delete label;
    }
}

void filename_blocks_widget::deselect_all(bool quiet)
{
    // Live labels only. Unless quiet, block_deselected is emitted once per selected label, before
    // its style changes.
    for (QLabel* label : block_label_children())
    {
        if (!is_selected(label))
            continue;
        if (!quiet)
            emit block_deselected();
        set_selected(label, false);
    }
}

void filename_blocks_widget::update_drop_marker(bool show)
{
    // Hiding also takes the marker out of the layout, so the layout no longer leaves room for it.
    if (!show)
    {
        drop_marker->hide();
        flow_layout->removeWidget(drop_marker);
        flow_layout->update();
        return;
    }

    // Taken out first so it is not counted among the widgets it is sorted between.
    if (flow_layout->indexOf(drop_marker) >= 0)
        flow_layout->removeWidget(drop_marker);
    QList<QWidget*> widgets;
    for (int i = 0; i < flow_layout->count(); ++i)
    {
        if (QWidget* widget = flow_layout->itemAt(i)->widget())
            widgets << widget;
    }
    // The marker is put at the mouse point and sorted with the laid-out labels. Its index in the
    // sorted list is its layout slot, e.g. 2 when two labels come before the mouse.
    drop_marker->move(last_mouse_pos);
    widgets << drop_marker;
    const int index = sort_by_position(widgets).indexOf(drop_marker);
    drop_marker->show();
    flow_layout->insertWidget(index, drop_marker);
}

bool filename_blocks_widget::label_position_less(const QWidget* a, const QWidget* b)
{
    const int ax = a->x(), ay = a->y(), aw = a->width(), ah = a->height();
    const int bx = b->x(), by = b->y(), bw = b->width(), bh = b->height();
    // With the same top-left corner, neither goes first.
    if (ax == bx && ay == by)
        return false;
    const int acx = ax + aw / 2, acy = ay + ah / 2;
    const int bcx = bx + bw / 2, bcy = by + bh / 2;
    // The clear cases come first: a center further left and not lower means a first, further right
    // and not higher means b first.
    if (acx < bcx && acy <= bcy)
        return true;
    if (acx > bcx && acy >= bcy)
        return false;
    // With both heights 20, a at y 0 (center 10) and b at y 40 give 10 < 30, so a is a row above.
    if (acy < bcy)
        return acy < by - ah / 2; // a stands a row above b
    // a's top must be less than a quarter of b's height below b's top. With b at y 0 and height
    // 20, a at y 4 gives -1 < 0 (before); a at y 5 gives 0 < 0 (not before).
    return ay - bh / 4 < by; // a counts as being in b's row
}

QList<QWidget*> filename_blocks_widget::sort_by_position(QList<QWidget*> widgets)
{
    // After the reversal, widgets the rule leaves unordered keep the later input one first, so the
    // marker appended last goes ahead of a label it ties with.
    std::reverse(widgets.begin(), widgets.end());
    // Stable insertion: a widget moves left only past neighbours it goes before.
    for (int i = 1; i < widgets.size(); ++i)
    {
        QWidget* moving = widgets[i];
        int j = i;
        // Bounded by j > 0, so the sort ends even though the rule is not transitive.
        while (j > 0 && label_position_less(moving, widgets[j - 1]))
        {
            widgets[j] = widgets[j - 1];
            --j;
        }
        widgets[j] = moving;
    }
    return widgets;
}

void filename_blocks_widget::mark_released(QWidget* label)
{
    // The mark stays until the label is deleted; hiding keeps childAt from returning it.
    label->setProperty(released_property, true);
    label->hide();
}

bool filename_blocks_widget::is_released(const QObject* object)
{
    return object->property(released_property).toBool();
}

// A label without the property reads as not selected.
bool filename_blocks_widget::is_selected(const QWidget* label)
{
    return label->property(selected_property).toBool();
}

// Style and flag change together; is_selected reads only the flag.
void filename_blocks_widget::set_selected(QWidget* label, bool selected)
{
    label->setStyleSheet(selected ? label_sheet_selected : label_sheet_normal);
    label->setProperty(selected_property, selected);
}

// Children in child order, not layout order, without the marker or released labels; a label being
// dragged is included.
QList<QLabel*> filename_blocks_widget::block_label_children() const
{
    QList<QLabel*> labels;
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (label != drop_marker && !is_released(label))
            labels << label;
    }
    return labels;
}

// Layout order without the marker; a label lifted for a drag is missing until it is dropped.
QList<QWidget*> filename_blocks_widget::block_labels_in_layout() const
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

void filename_blocks_widget::release_label(QWidget* label)
{
    mark_released(label);
    flow_layout->removeWidget(label);
    // Clearing this now, before the deferred deletion, sends the release that ends a drag into the
    // branch for a label that went away.
    if (current_label == label)
        current_label = nullptr;
    label->deleteLater();
}

void filename_blocks_widget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A second button pressed during a drag must not start another gesture.
    if (current_label && !lift_pending)
        return;

    // childAt skips hidden widgets, so neither the marker nor a released label is ever hit.
    current_label = childAt(event->pos());
    if (!current_label)
    {
        // A press on empty space deselects all, emitting block_deselected for each selected label.
        deselect_all(false);
        return;
    }
    // Ctrl+click only toggles selection; clearing current_label keeps it from becoming a drag.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
    {
        set_selected(current_label, !is_selected(current_label));
        current_label = nullptr;
        return;
    }
    // A plain press reports the block type at once, but selection waits for a release without a
    // move.
    emit block_selected(block_of(current_label).first);
    last_mouse_pos = event->pos();
}

void filename_blocks_widget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!current_label)
        return;

    // The first move after the press saves the order for the change test in drop_inside, lifts the
    // label out of the layout and raises it above its siblings.
    if (lift_pending)
    {
        order_at_lift.clear();
        for (QWidget* label : block_labels_in_layout())
            order_at_lift << label;
        flow_layout->removeWidget(current_label);
        current_label->raise();
        lift_pending = false;
    }
    // Moved by the mouse delta, so the point where the label was grabbed stays under the cursor.
    current_label->move(current_label->pos() + (event->pos() - last_mouse_pos));
    last_mouse_pos = event->pos();
    update_drop_marker(true);
}

void filename_blocks_widget::mouseReleaseEvent(QMouseEvent* event)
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
    // No move since the press means a click, leaving this the only selected label.
    if (lift_pending)
    {
        deselect_all(false);
        set_selected(current_label, true);
    }
    else if (current_label->geometry().intersects(rect()))
    {
        drop_inside();
    }
    else
    {
        // A label dropped with no overlap with the editor is deleted as a block.
        release_label(current_label);
        emit filename_blocks_changed();
    }
    // Every branch leaves the state ready for the next gesture.
    lift_pending = true;
    current_label = nullptr;
}

void filename_blocks_widget::drop_inside()
{
    QList<QWidget*> widgets;
    // All non-released QLabel children at their current positions, the dragged label and the
    // hidden marker included.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    {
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

    const QList<QWidget*> new_order = block_labels_in_layout();
    // A label deleted during the drag reads null and counts as a change. For example, A B C with A
    // dropped after C gives B C A and a signal; a drop back in place gives none.
    bool changed = new_order.size() != order_at_lift.size();
    for (int i = 0; !changed && i < new_order.size(); ++i)
        changed = new_order[i] != order_at_lift[i].data();
    order_at_lift.clear();
    if (changed)
        emit filename_blocks_changed();
}

void filename_blocks_widget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    QPointer<QWidget> label = childAt(event->pos());
    // Only a text block opens the dialog.
    if (!label || block_of(label).first != presets_model::text)
        return;

    bool ok = false;
    // Starts with the current text; Cancel leaves ok false.
    const QString text = ost::input_dialog::get_text(this, tr("Edit Block"), tr("New text:"), QLineEdit::Normal,
                                                     block_of(label).second.toString(), &ok, Qt::Dialog,
                                                     Qt::ImhNone);
    // The label may have gone while the dialog ran.
    if (!ok || !label || is_released(label))
        return;
    // The stored pair and the shown text both take the new text, an empty one included.
    label->setProperty(block_property,
                       QVariant::fromValue(presets_model::filename_block_type(presets_model::text, text)));
    if (auto* text_label = qobject_cast<QLabel*>(label.data()))
        text_label->setText(text);
    emit filename_blocks_changed();
}

void filename_blocks_widget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // Every key is accepted, so none reaches the parent; only Backspace and Delete do anything.
    if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
        return;

    bool removed = false;
    for (QLabel* label : block_label_children())
    {
        if (is_selected(label))
        {
            release_label(label);
            removed = true;
        }
    }
    // One signal, however many selected labels went.
    if (removed)
        emit filename_blocks_changed();
}

// The focused editor already receives every key and accepts the ones it
// handles, so no keyboard grab is needed (on X11 it would take the whole
// display's keyboard).
void filename_blocks_widget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    event->accept();
}

void filename_blocks_widget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    event->accept();
}
