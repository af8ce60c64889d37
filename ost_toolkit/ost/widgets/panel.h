#pragma once

// Qt
#include <QWidget>

class QLayout;

namespace ost
{
// The framed panel around a group of controls: panel -> frame widget
// ("ost--panel" or "ost--panel_topless", drawn with the border image) ->
// content widget carrying the caller's layout.
class panel : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of content_layout.
    panel(QLayout* content_layout, bool topless, QWidget* parent = nullptr);
};
}
