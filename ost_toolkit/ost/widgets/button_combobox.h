#pragma once

// Qt
#include <QComboBox>

// STL
#include <functional>

class QPainter;

namespace ost
{
// A combo box drawn by custom_paint, with a popup of its own that its owner fills.
class button_combobox : public QComboBox
{
    Q_OBJECT

public:
    // The container for the popup's content.
    class combo_box_widget : public QWidget
    {};

    explicit button_combobox(QWidget* parent = nullptr);
    ~button_combobox() override;

    std::function<void(QPainter&)> custom_paint;
    bool skip_next_popup = false;
    // A window of its own whose only owner is this combo box, so the box
    // can move between windows and any of them can close.
    combo_box_widget popup;

    void showPopup() override;

signals:
    // At every mouse press, after the standard press handling.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
}
