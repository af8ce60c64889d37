#include "ost/widgets/combobox_lineedit.h"

// Qt
#include <QTimer>

void ost::combobox_lineedit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Queued: the mouse press that gave the focus would otherwise place the
    // cursor and undo the selection.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
