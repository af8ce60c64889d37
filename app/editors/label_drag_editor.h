#pragma once

// Qt
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class FlowLayout;
class QLabel;

// What the block editor and the replacement editor share: framed labels on a
// FlowLayout whose order is the order of the labels, selected by click and
// Ctrl+click, moved by dragging (a drop marker shows the landing place) and
// deleted with Backspace or Delete or by dragging them out. The editors fill
// in what happens on a press, a deselection and a change. GUI thread only.
class label_drag_editor : public QWidget
{
    Q_OBJECT

public:
    void update_drop_marker(bool show);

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

protected:
    // selection_property names the dynamic property holding a label's selection.
    label_drag_editor(const char* selection_property, QWidget* parent);

    // Live labels (children, not released, not the marker) in child order.
    QList<QLabel*> live_labels() const;
    // Widgets of the layout in layout order, without the marker.
    QList<QWidget*> labels_in_layout() const;
    void set_selected(QWidget* label, bool selected);
    bool is_selected(const QWidget* label) const;
    // With notify, label_deselected runs before each selected label is deselected.
    void deselect_labels(bool notify);
    // Marks the label, takes it out of the layout and deletes it later.
    virtual void release_label(QWidget* label);

    // A plain press hit the label.
    virtual void label_pressed(QWidget* label);
    virtual void label_deselected();
    // Emits the editor's own change signal.
    virtual void labels_changed() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    FlowLayout* flow_layout = nullptr;
    QLabel* drop_marker = nullptr;

private:
    void drop_inside();

    const char* const selection_property_name;
    QPoint last_mouse_pos;
    bool lift_pending = true;
    QList<QPointer<QWidget>> order_at_lift;
};
