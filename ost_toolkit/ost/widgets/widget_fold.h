#pragma once

// Qt
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLayout;
class QLayoutItem;

namespace ost
{
// A titled section whose body folds away and unfolds with an animated height.
// The header's checkable button (by default a check box with a fold arrow)
// shows the state: checked is unfolded.
class widget_fold : public QWidget
{
    Q_OBJECT

public:
    // button: the caller's checkable header button, or null for the default check box.
    widget_fold(const QString& title, QAbstractButton* button = nullptr, int duration = 300, bool start_open = false,
                QWidget* parent = nullptr);
    ~widget_fold() override;

    // Installs the body's layout (deleting an earlier one) and sets up the animations.
    void set_content_layout(QLayout* layout);
    QHBoxLayout* header_layout();
    void insert_header_widget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void add_header_widget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void set_arrow_style();
    bool is_closed() const;
    void set_closed(bool closed);

public slots:
    void open();
    void close();
    void toggle();

signals:
    void opened();
    void closed();
    void state_changed(bool open);

private:
    QAbstractButton* fold_button = nullptr;
    QParallelAnimationGroup animations;
    QScrollArea scroll;
    int duration = 300;
    bool start_open = false;
    QHBoxLayout* header = nullptr;
    // The header's trailing stretch; owned by header.
    QLayoutItem* header_stretch = nullptr;
};
}
