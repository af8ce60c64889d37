#pragma once

// Qt
#include <QWidget>

class QPushButton;

namespace ost::qt
{
class layout;

// A foldable section for a cell of an enclosing ost::qt::layout: a button and
// a title on a header row, a content area below. The button folds the
// section by animating the enclosing row's height down to header_size and
// back. Outside an ost::qt::layout the button only switches the state.
class widget_fold : public QWidget
{
    Q_OBJECT

public:
    // button: null for a default "fold"/"unfold" button; seconds: animation time.
    widget_fold(const QString& title, QPushButton* button, double seconds, int header_size);
    ~widget_fold() override;

    ost::qt::layout* grid = nullptr;
    bool own_button = false;
    bool is_folded = false;
    int header_size = 0;
    int unfolded_height = 25;
    ost::qt::layout* header = nullptr;
    ost::qt::layout* content = nullptr; // add the section's content here
    double seconds = 0;
    QPushButton* button = nullptr;

signals:
    void folded(bool closed);

private:
    void fold_clicked();
    void adjust_content_height();
};
}
