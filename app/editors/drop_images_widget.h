#pragma once

// Qt
#include <QByteArray>
#include <QStringList>
#include <QWidget>

// The black column the user drops image files and folders onto. A drop becomes
// the list of existing regular files it names (a folder gives its readable
// files, one level deep); a FIFO, device or socket is never listed, since
// reading it may block. GUI thread only.
//
// The static helpers list the files of any path that reaches the window (a
// drop, the load dialog, a file-open event) the same way. A name whose bytes
// do not survive the trip through a QString (not valid in the file-name
// encoding) is never listed: its text would open another file or none.
class drop_images_widget : public QWidget
{
    Q_OBJECT

public:
    explicit drop_images_widget(QWidget* parent = nullptr);

    // Whether a native path or name comes back unchanged from its QString.
    static bool is_representable(const QByteArray& native);
    // A folder adds its readable, not hidden files of the first level, any
    // other path itself. Names that cannot be represented are reported on
    // standard output and counted in left_out.
    static void add_candidates(const QByteArray& native_path, QStringList& candidates, int& left_out);
    // The candidates that are existing regular files (links followed); the
    // others are reported.
    static QStringList existing_files(const QStringList& candidates);
    // Paths known only as texts (load dialog, file-open event): a path is left
    // out, reported and counted when an unrepresentable entry of its folder
    // has the same text, since the text may stand for that entry.
    static QStringList representable_paths(const QStringList& paths, int& left_out);
    // The files one path known as text gives (a file-open event): the three
    // steps above in order.
    static QStringList files_of_path(const QString& path, int& left_out);
    // The one box per drop that says how many names were left out.
    static void warn_left_out(QWidget* parent, int left_out);

signals:
    void files_dropped(QStringList filenames);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
