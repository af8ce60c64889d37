#pragma once

// Qt
#include <QListView>

// The preset list: a list view that reports when it gains or loses the
// keyboard focus. GUI thread only.
class ListViewExtended : public QListView
{
    Q_OBJECT

public:
    explicit ListViewExtended(QWidget* parent = nullptr);

signals:
    void focusLost();
    void focusGained();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
