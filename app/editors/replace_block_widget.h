#pragma once

// Local
#include "editors/label_drag_editor.h"
#include "renaming/presets_model.h"

// Qt
#include <QList>
#include <QMap>
#include <QString>

class QLabel;

// The replacement editor: one framed label per pair of search text and
// replacement, in recipe order, on a FlowLayout. Each label carries
// "replace_what", "replace_with" and "is_selected"; the layout order is the
// pair order and search texts are unique. Selection, dragging and deleting
// work as in the block editor; there is no editing. GUI thread only.
class replace_block_widget : public label_drag_editor
{
    Q_OBJECT

public:
    explicit replace_block_widget(QWidget* parent = nullptr);

    // A search text already present gets the new replacement in place (after
    // asking, unless quiet).
    void add_replacement(const QString& what, const QString& with, bool quiet);
    QList<presets_model::replacement_block_type> replacements() const;
    void set_replacements(const QList<presets_model::replacement_block_type>& pairs);
    void clear_replacements();
    void remove_all_replacements();
    void remove_label(QWidget* label);
    void remove_replacement(const QString& what);
    void set_label_text(QLabel* label, const QString& what, const QString& with);
    void deselect_all();

signals:
    void blocks_changed();

protected:
    // Drops the label's pair as well.
    void release_label(QWidget* label) override;
    void labels_changed() override;

private:
    QMap<QString, QString> replacement_map;
};
