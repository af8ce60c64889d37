#pragma once

// Qt
#include <QProgressDialog>

namespace ost
{
// The dark progress dialog. Its owner alone ends it (close() from code): the
// user can neither cancel nor close it while the owner's work runs, and it
// neither resets nor hides itself when the value reaches the maximum.
class progress_dialog : public QProgressDialog
{
public:
    explicit progress_dialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~progress_dialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
}
