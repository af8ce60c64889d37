#pragma once

// Qt
#include <QTextEdit>

namespace ost
{
// The toolkit's text edit; its owner chooses its sheet.
class textedit : public QTextEdit
{
    Q_OBJECT

public:
    using QTextEdit::QTextEdit;
};
}
