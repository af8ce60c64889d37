#pragma once

// Local
#include "presets_model.h"

// Qt
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class FlowLayout;
class QLabel;

// The block editor: one framed label per block of the recipe, in recipe order,
// on a FlowLayout. Each label carries its block as the dynamic property
// "filename_block" and its selection as "block_selected"; the layout order is
// the block order. Labels are selected by click and Ctrl+click, moved by
// dragging (a drop marker shows the landing place), deleted with Backspace or
// Delete or by dragging them out, and text blocks are edited by double-click.
// GUI thread only.
class filename_blocks_widget : public QWidget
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
    void update_drop_marker(bool show);

    // The label text of a block, translated.
    static QString block_text(int type, const QVariant& value);

    // True when a goes before b by position on screen (rows top to bottom,
    // left to right within a row). Not a strict weak order.
    static bool label_position_less(const QWidget* a, const QWidget* b);
    // Reverses the list, then sorts it stably by label_position_less with an
    // insertion sort, which ends whatever the rule answers.
    static QList<QWidget*> sort_by_position(QList<QWidget*> widgets);

    // Labels released with deleteLater stay children until deleted; they are
    // hidden, marked and skipped by every walk over the children.
    static void mark_released(QWidget* label);
    static bool is_released(const QObject* object);

    static const QString label_sheet_normal;
    static const QString label_sheet_selected;

    // The label the last plain press hit, while the press lasts; null otherwise.
    QPointer<QWidget> current_label;

signals:
    void filename_blocks_changed();
    void block_selected(int type);
    void block_deselected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Live block labels (children, not released, not the marker) in child order.
    QList<QLabel*> block_label_children() const;
    // Widgets of the layout in layout order, without the marker.
    QList<QWidget*> block_labels_in_layout() const;
    void release_label(QWidget* label);
    void set_selected(QWidget* label, bool selected);
    static bool is_selected(const QWidget* label);
    void drop_inside();

    QPoint last_mouse_pos;
    bool lift_pending = true;
    FlowLayout* flow_layout = nullptr;
    QLabel* drop_marker = nullptr;
    QList<QPointer<QWidget>> order_at_lift;
};
