#include "ost/widgets/progress_dialog.h"

// Qt
#include <QCloseEvent>
#include <QKeyEvent>

ost::progress_dialog::progress_dialog(QWidget* parent, Qt::WindowFlags flags) : QProgressDialog(parent, flags)
{
    setStyleSheet(
        QStringLiteral("*{color: rgb(198,213,210);  background-color: rgb(47,47,47);}"
                       "QProgressBar {border: 2px solid rgb(55,63,61); border-radius: 4px; text-align: center;}"
                       "QProgressBar::chunk {background-color: rgb(91,91,91); width: 5px;}"));
    // Auto-reset and auto-close would hide the dialog at the maximum, before
    // the owner's work has handled its last step.
    setAutoReset(false);
    setAutoClose(false);
}

ost::progress_dialog::~progress_dialog() = default;

void ost::progress_dialog::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the window-modal dialog and free the window under
    // the running work.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}

void ost::progress_dialog::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}
