/*
 * Builds the panel's widget tree and a style sheet that draws the frame's 3-pixel border from an
 * image; topless switches the object name and image to the "_topless" variants, for example
 * ost--panel_topless with border_topless.png.
 */
#include "ost/widgets/panel.h"

// Local
#include "ost/widgets/gui_resources.h"

// Qt
#include <QVBoxLayout>

ost::panel::panel(QLayout* content_layout, bool topless, QWidget* parent) : QWidget(parent)
{
    ost::init_gui_resources();
    const QString suffix = topless ? QStringLiteral("_topless") : QString();

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("ost--panel") + suffix);
    outer->addWidget(frame, 1);

    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setSpacing(0);
    // A topless panel also drops the inner top margin along with the top border.
    frame_layout->setContentsMargins(3, topless ? 0 : 3, 3, 3);

    auto* content = new QWidget(frame);
    frame_layout->addWidget(content, 1);
    content->setLayout(content_layout);

    setStyleSheet(
        QStringLiteral(
            "#ost--panel%1 {border-style:solid; border-width:3px; border-image:url(:/gui/panel/border%1.png) 3 stretch;}")
            .arg(suffix));
}
