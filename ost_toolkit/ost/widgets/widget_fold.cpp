/*
 * Builds a titled section with a header row (a checkable button, an optional title label and a
 * trailing stretch) above a scroll area that serves as the body. One parallel animation group
 * drives this widget's minimum and maximum height together with the body's maximum height.
 * set_content_layout measures the folded and unfolded heights and gives the animations their
 * values. The button's clicks, including those emitted by open, close and toggle, run the group
 * forward or backward. When the group finishes, the signals report the button's state.
 */
#include "ost/widgets/widget_fold.h"

// Local
#include "ost/widgets/gui_resources.h"

// Qt
#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

ost::widget_fold::widget_fold(const QString& title, QAbstractButton* button, int duration, bool start_open,
                              QWidget* parent)
    : QWidget(parent), fold_button(button), duration(duration), start_open(start_open)
{
    ost::init_gui_resources();
    // The * selector gives this widget and all its descendants the grey text colour.
    setStyleSheet(QStringLiteral("*{color:rgb(150,150,150);}"));

    if (!fold_button) {
        auto* check_box = new QCheckBox(title, this);
        check_box->setStyleSheet(QStringLiteral(
            "QCheckBox{font-size: 16px;}"
            "QCheckBox::indicator:unchecked{image:url(:/gui/fold_closed.png);}"
            "QCheckBox::indicator:checked{image:url(:/gui/fold_open.png);}"
            "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
        // The default check box carries the title as its own text; a caller's button gets a
        // separate title label instead.
        fold_button = check_box;
    }
    fold_button->setCheckable(true);
    if (start_open)
        fold_button->setChecked(true);

    scroll.setObjectName(QStringLiteral("ost--widget_fold.scroll"));
    scroll.setStyleSheet(QStringLiteral("ost--widget_fold.scroll { border: none; }"));
    // A fixed vertical policy with minimum and maximum height 0 keeps the body closed until its
    // maximum height is animated or pinned open.
    scroll.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setMaximumHeight(0);
    scroll.setMinimumHeight(0);

    // Order matters: set_content_layout reads indices 0 and 1 as this widget's minimum and maximum
    // height, and index 2 as the body's maximum height.
    animations.addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    animations.addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    animations.addAnimation(new QPropertyAnimation(&scroll, "maximumHeight"));

    auto* main_layout = new QVBoxLayout;
    main_layout->setSpacing(0);
    main_layout->setContentsMargins(0, 0, 0, 0);
    header = new QHBoxLayout;
    header->setContentsMargins(10, 5, 10, 5);
    header->setSpacing(10);
    header->addWidget(fold_button);
    if (button) {
        auto* title_label = new QLabel(title, this);
        title_label->setStyleSheet(QStringLiteral("QLabel{font-size: 16px; }"));
        header->addWidget(title_label);
    }
    header->addStretch(1);
    // Kept so that insert_header_widget can put widgets in front of the stretch.
    header_stretch = header->itemAt(header->count() - 1);
    main_layout->addLayout(header, 0);
    main_layout->addWidget(&scroll, 1);
    setLayout(main_layout);

    connect(
        fold_button, &QAbstractButton::clicked, this,
        [this](bool checked) {
            // Forward always moves away from the start state, because set_content_layout swaps the
            // start and end values. With start_open false, checking runs folded to unfolded. With
            // start_open true, unchecking runs unfolded to folded.
            animations.setDirection(checked == this->start_open ? QAbstractAnimation::Backward
                                                                : QAbstractAnimation::Forward);
            animations.start();
        },
        Qt::DirectConnection);
}

ost::widget_fold::~widget_fold()
{
    // The scroll area is a member: take it out of the layout before the
    // layout's widgets are deleted with this widget's children.
    animations.stop();
    // clear deletes the three property animations while their target widgets still exist.
    animations.clear();
    if (layout())
        layout()->removeWidget(&scroll);
    scroll.setParent(nullptr);
}

void ost::widget_fold::set_content_layout(QLayout* content_layout)
{
    // QWidget::setLayout refuses a new layout while one is installed, so the earlier layout is
    // deleted first.
    delete scroll.layout();
    scroll.setLayout(content_layout);

    const int content = content_layout->sizeHint().height();
    // This is the widget's hint without the body's current maximum height. For example, a hint of
    // 30 with the body at 0 and a content hint of 200 gives folded 30 and unfolded 230.
    const int folded = sizeHint().height() - scroll.maximumHeight();
    const int unfolded = folded + content;

    // Pins the body and the widget open to match the button that the constructor checked.
    if (start_open) {
        scroll.setMaximumHeight(content);
        setMinimumHeight(unfolded);
        setMaximumHeight(unfolded);
    }

    for (int i = 0; i < 2; ++i) {
        auto* animation = static_cast<QPropertyAnimation*>(animations.animationAt(i));
        animation->setDuration(duration);
        animation->setStartValue(start_open ? unfolded : folded);
        animation->setEndValue(start_open ? folded : unfolded);
    }
    auto* body_animation = static_cast<QPropertyAnimation*>(animations.animationAt(2));
    body_animation->setDuration(duration);
    body_animation->setStartValue(start_open ? content : 0);
    body_animation->setEndValue(start_open ? 0 : content);

    connect(
        &animations, &QAbstractAnimation::finished, this,
        [this] {
            // Reports the button's state when the group ends, which matches the direction just
            // run.
            if (fold_button->isChecked()) {
                emit opened();
                emit state_changed(true);
            } else {
                emit closed();
                emit state_changed(false);
            }
        },
        Qt::DirectConnection);
}

QHBoxLayout* ost::widget_fold::header_layout()
{
    return header;
}

void ost::widget_fold::insert_header_widget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    const int at = header->indexOf(header_stretch);
    // If the stretch item is not found, the widget goes at the end.
    header->insertWidget(at < 0 ? header->count() : at, widget, stretch, alignment);
}

void ost::widget_fold::add_header_widget(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    // Added after the stretch, so the widget sits at the right end of the header.
    header->addWidget(widget, stretch, alignment);
}

void ost::widget_fold::set_arrow_style()
{
    // The selectors name QCheckBox, so only a check-box button picks up these chevron images.
    fold_button->setStyleSheet(QStringLiteral(
        "QCheckBox{font-size:16px;spacing:7px;}"
        "QCheckBox::indicator:unchecked{image:url(:/gui/checkbox/icon_arrow_down_2.png);width:14px;height:14px;}"
        "QCheckBox::indicator:checked  {image:url(:/gui/checkbox/icon_arrow_up_2.png);width:14px;height:14px;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
}

bool ost::widget_fold::is_closed() const
{
    return !fold_button->isChecked();
}

void ost::widget_fold::set_closed(bool closed)
{
    if (closed)
        close();
    else
        open();
}

void ost::widget_fold::open()
{
    if (fold_button->isChecked())
        return;
    // Emitting clicked runs the same animation lambda as a user click does, and an already open
    // section is left alone.
    fold_button->setChecked(true);
    emit fold_button->clicked(true);
}

void ost::widget_fold::close()
{
    if (!fold_button->isChecked())
        return;
    fold_button->setChecked(false);
    emit fold_button->clicked(false);
}

void ost::widget_fold::toggle()
{
    // Unlike open and close, this always flips the state and animates.
    const bool checked = !fold_button->isChecked();
    fold_button->setChecked(checked);
    emit fold_button->clicked(checked);
}
