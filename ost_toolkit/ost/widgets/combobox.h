#pragma once

// Qt
#include <QComboBox>

namespace ost
{
// The dark combo box. While ignore_wheel is set the wheel goes to the parent,
// so scrolling a form never changes a choice by accident.
class combobox : public QComboBox
{
    Q_OBJECT

public:
    explicit combobox(QWidget* parent = nullptr);

    bool ignore_wheel = true;

signals:
    // After every mouse release, once the standard release handling has run.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
}
