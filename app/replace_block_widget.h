#pragma once

// Local
#include "presets_model.h"

// Qt
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class FlowLayout;
class QLabel;

// The replacement editor: one framed label per pair of search text and
// replacement, in recipe order, on a FlowLayout. Each label carries
// "replace_what", "replace_with" and "is_selected"; the layout order is the
// pair order and search texts are unique. Selection, dragging and deleting
// work as in the block editor; there is no editing. GUI thread only.
class replace_block_widget : public QWidget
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
    void update_drop_marker(bool show);

    QPointer<QWidget> current_label;

signals:
    void blocks_changed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Live pair labels (children, not released, not the marker) in child order.
    QList<QLabel*> pair_label_children() const;
    // Widgets of the layout in layout order, without the marker.
    QList<QWidget*> pair_labels_in_layout() const;
    void set_selected(QWidget* label, bool selected);
    static bool is_selected(const QWidget* label);
    void drop_inside();

    QMap<QString, QString> replacement_map;
    FlowLayout* flow_layout = nullptr;
    QLabel* drop_marker = nullptr;
    bool lift_pending = true;
    QPoint last_mouse_pos;
    QList<QPointer<QWidget>> order_at_lift;
};
