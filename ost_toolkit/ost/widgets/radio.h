#pragma once

// Qt
#include <QRadioButton>

namespace ost
{
// The dark radio button; its indicator comes from the toolkit's images.
class radio : public QRadioButton
{
    Q_OBJECT

public:
    explicit radio(const QString& text = QString(), QWidget* parent = nullptr);

private:
    int spacing = 4;
};
}
