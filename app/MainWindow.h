#pragma once

// Qt
#include <QMainWindow>
#include <QStringList>

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Public: the application object hands every event it receives to the
    // window while it is visible.
    bool event(QEvent* e) override;

public slots:
    // Files and folders to add, as if dropped on the window.
    void files_dropped(QStringList files);
};
