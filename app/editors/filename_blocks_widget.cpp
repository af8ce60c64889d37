/*
 * Keeps filename blocks as framed labels on the shared drag editor. Each label carries its (type,
 * value) pair in the filename_block property and shows the translated text from block_text, and
 * blocks() reads the pairs back in layout order. The base class's press, deselection and change
 * hooks become block_selected, block_deselected and filename_blocks_changed. A double-click on a
 * text block rewrites it through a dialog.
 */
#include "editors/filename_blocks_widget.h"

// Local
#include "editors/FlowLayout.h"
#include "ost/widgets/input_dialog.h"

// Qt
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace
{
// selected_property is handed to the base class, which stores each label's selection under that
// name.
const char* const block_property = "filename_block";
const char* const selected_property = "block_selected";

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

filename_blocks_widget::filename_blocks_widget(QWidget* parent) : label_drag_editor(selected_property, parent) {}

QString filename_blocks_widget::block_text(int type, const QVariant& value)
{
    // A text block shows its value as is.
    if (type == presets_model::text)
        return value.toString();
    // A number block needs a number_block_type value: first "img" and second 3 show "img(3)"; any
    // other value shows "(0)".
    if (type == presets_model::number) {
        if (value.userType() != qMetaTypeId<presets_model::number_block_type>())
            return QStringLiteral("(0)");
        const auto number = qvariant_cast<presets_model::number_block_type>(value);
        return QStringLiteral("%1(%2)").arg(number.first, QString::number(number.second));
    }
    // Other types are looked up by (type, value as int) in block_texts; no match, e.g. type 5
    // variant 9, gives an empty label.
    const int variant = value.toInt();
    for (const block_text_entry& entry : block_texts) {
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
    // Always appended at the end of the layout, so the new block is the last one in blocks().
    flow_layout->addWidget(label);
    label->setProperty(block_property, QVariant::fromValue(presets_model::filename_block_type(type, value)));
    label->setText(block_text(type, value));
    // set_blocks passes false so that a whole recipe costs one signal at its end.
    if (notify)
        emit filename_blocks_changed();
}

QList<presets_model::filename_block_type> filename_blocks_widget::blocks() const
{
    QList<presets_model::filename_block_type> result;
    for (const QWidget* label : labels_in_layout())
        result << block_of(label);
    return result;
}

void filename_blocks_widget::clear_blocks()
{
    // Emits even when there were no blocks.
    remove_all_blocks();
    emit filename_blocks_changed();
}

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
    // the marker stays.
    const QList<QLabel*> labels = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels) {
        if (label != drop_marker)
            delete label;
    }
}

void filename_blocks_widget::deselect_all(bool quiet)
{
    // When not quiet, block_deselected is emitted once per selected label.
    deselect_labels(!quiet);
}

void filename_blocks_widget::label_pressed(QWidget* label)
{
    // The type of the pressed block; 0 for a label without block data.
    emit block_selected(block_of(label).first);
}

void filename_blocks_widget::label_deselected()
{
    emit block_deselected();
}

void filename_blocks_widget::labels_changed()
{
    emit filename_blocks_changed();
}

void filename_blocks_widget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // Only text blocks open the dialog; a double-click on any other block is ignored.
    QPointer<QWidget> label = childAt(event->pos());
    if (!label || block_of(label).first != presets_model::text)
        return;

    bool ok = false;
    // The dialog starts with the current text; Cancel leaves ok false and changes nothing.
    const QString text = ost::input_dialog::get_text(this, tr("Edit Block"), tr("New text:"), QLineEdit::Normal,
                                                     block_of(label).second.toString(), &ok, Qt::Dialog, Qt::ImhNone);
    // The label may have gone while the dialog ran.
    if (!ok || !label || is_released(label))
        return;
    // The stored pair and the shown text both take the new text, an empty one included, so
    // blocks() and the label agree.
    label->setProperty(block_property,
                       QVariant::fromValue(presets_model::filename_block_type(presets_model::text, text)));
    if (auto* text_label = qobject_cast<QLabel*>(label.data()))
        text_label->setText(text);
    emit filename_blocks_changed();
}
