#include "MainWindow.h"

// Local
#include "ost/application.h"

// Qt
#include <QFileOpenEvent>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Talvane"));
    resize(1200, 800);
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen)
    {
        files_dropped(QStringList{static_cast<QFileOpenEvent*>(e)->file()});
        return true;
    }
    // Queued calls, timers and deferred deletes of the application object
    // belong to it and have been handled there already.
    if (ost::is_forwarded_application_event(e))
        return false;
    return QMainWindow::event(e);
}

void MainWindow::files_dropped(QStringList files)
{
    // Adding files comes with the file list; nothing to add to yet.
    Q_UNUSED(files);
}
