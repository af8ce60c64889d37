/*
 * Keeps each replacement pair in two places. replacement_map, keyed by search text, keeps search
 * texts unique, and each label's replace_what and replace_with properties give the pairs in layout
 * order for replacements(). Every removal goes through the release_label override, so the map and
 * the labels stay in step whether a pair goes by key, by drag-out or by clearing.
 */
#include "editors/replace_block_widget.h"

// Local
#include "editors/FlowLayout.h"
#include "ost/widgets/message_box.h"

// Qt
#include <QLabel>

namespace
{
const char* const what_property = "replace_what";
const char* const with_property = "replace_with";
const char* const selected_property = "is_selected";
}

replace_block_widget::replace_block_widget(QWidget* parent) : label_drag_editor(selected_property, parent)
{
    // Margins of 3 on the left and top only, and no spacing between labels.
    flow_layout->setContentsMargins(3, 3, 0, 0);
    flow_layout->setSpacing(0);
}

void replace_block_widget::add_replacement(const QString& what, const QString& with, bool quiet)
{
    if (replacement_map.contains(what)) {
        const QString current = replacement_map.value(what);
        // The same pair again changes nothing and emits nothing.
        if (current == with)
            return;
        if (!quiet) {
            const QMessageBox::StandardButton answer = ost::message_box::question(
                this, tr("Replace substitution?"),
                tr("Do you want to replace the current substitution for '%1' ('%2') with '%3'?")
                    .arg(what, current, with),
                QMessageBox::Yes | QMessageBox::No);
            // A refusal still emits blocks_changed.
            if (answer != QMessageBox::Yes) {
                emit blocks_changed();
                return;
            }
            // The box ran an event loop; the pair may have gone meanwhile.
            if (!replacement_map.contains(what)) {
                // Starts over with the same arguments, which now take the insert branch and add a
                // label at the end.
                add_replacement(what, with, quiet);
                return;
            }
        }
        replacement_map[what] = with;
        // Search texts are unique, so the first matching live label is the only one; it keeps its
        // place.
        for (QLabel* label : live_labels()) {
            if (label->property(what_property).toString() == what) {
                set_label_text(label, what, with);
                break;
            }
        }
    } else {
        replacement_map.insert(what, with);
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(label_sheet_normal);
        // Starts unselected, under the property name the base class reads.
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
    for (const QWidget* label : labels_in_layout())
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
    for (QLabel* label : live_labels())
        release_label(label);
}

void replace_block_widget::remove_label(QWidget* label)
{
    release_label(label);
}

void replace_block_widget::release_label(QWidget* label)
{
    replacement_map.remove(label->property(what_property).toString());
    label_drag_editor::release_label(label);
}

void replace_block_widget::labels_changed()
{
    emit blocks_changed();
}

void replace_block_widget::remove_replacement(const QString& what)
{
    replacement_map.remove(what);
    for (QLabel* label : live_labels()) {
        if (label->property(what_property).toString() == what) {
            remove_label(label);
            break;
        }
    }
    // Emits even when no pair had that search text.
    emit blocks_changed();
}

void replace_block_widget::set_label_text(QLabel* label, const QString& what, const QString& with)
{
    // An empty replacement means the search text is deleted: ("tmp", "") shows "Delete tmp".
    if (!with.isEmpty())
        label->setText(tr("%1 to %2").arg(what, with));
    else
        label->setText(tr("Delete %1").arg(what));
    label->setProperty(what_property, what);
    label->setProperty(with_property, with);
}

void replace_block_widget::deselect_all()
{
    // No notify; label_deselected is not overridden here, so the flag would make no difference.
    deselect_labels(false);
}
