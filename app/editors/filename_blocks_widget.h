#pragma once

// Local
#include "editors/label_drag_editor.h"
#include "renaming/presets_model.h"

// Qt
#include <QList>

// The block editor: one framed label per block of the recipe, in recipe order,
// on a FlowLayout. Each label carries its block as the dynamic property
// "filename_block" and its selection as "block_selected"; the layout order is
// the block order. Labels are selected by click and Ctrl+click, moved by
// dragging (a drop marker shows the landing place), deleted with Backspace or
// Delete or by dragging them out, and text blocks are edited by double-click.
// GUI thread only.
class filename_blocks_widget : public label_drag_editor
{
    Q_OBJECT

public:
    explicit filename_blocks_widget(QWidget* parent = nullptr);

    void add_block(int type, const QVariant& value, bool notify);
    // Blocks in layout order; a label without block data reads as (0, invalid).
    QList<presets_model::filename_block_type> blocks() const;
    void clear_blocks();
    void set_blocks(const QList<presets_model::filename_block_type>& new_blocks);
    // Deletes the block labels at once; emits nothing.
    void remove_all_blocks();
    void deselect_all(bool quiet);

    // The label text of a block, translated.
    static QString block_text(int type, const QVariant& value);

signals:
    void filename_blocks_changed();
    void block_selected(int type);
    void block_deselected();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void label_pressed(QWidget* label) override;
    void label_deselected() override;
    void labels_changed() override;
};
