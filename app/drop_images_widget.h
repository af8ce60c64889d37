#pragma once

// Qt
#include <QStringList>
#include <QWidget>

// The black column the user drops image files and folders onto. A drop becomes
// the list of existing files it names (a folder gives its readable files, one
// level deep). GUI thread only.
class drop_images_widget : public QWidget
{
    Q_OBJECT

public:
    explicit drop_images_widget(QWidget* parent = nullptr);

signals:
    void files_dropped(QStringList filenames);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
