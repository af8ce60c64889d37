/*
 * Turns a drop of local files and folders into a list of file paths and emits it through
 * files_dropped. A drag is accepted only when it carries a URI list. On drop, each local URL gives
 * itself or, for a folder, the readable files directly inside it, and every candidate is checked
 * once more so that only files reach the signal.
 */
#include "drop_images_widget.h"

// Qt
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

// STL
#include <iostream>

drop_images_widget::drop_images_widget(QWidget* parent)
    : QWidget(parent)
{
}

void drop_images_widget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void drop_images_widget::dropEvent(QDropEvent* event)
{
    QStringList candidates;
    const QMimeData* mime = event->mimeData();
    if (mime && mime->hasUrls())
    {
        for (const QUrl& url : mime->urls())
        {
            if (!url.isLocalFile())
            {
                std::cout << "[Info] " << url.toString().toStdString() << " is not a local file... skipping"
                          << std::endl;
                continue;
            }
            const QString path = url.toLocalFile();
            const QFileInfo info(path);
            // A folder gives its readable files one level deep and unsorted; its subfolders are
            // not entered.
            if (info.isDir())
            {
                const QDir folder(info.absoluteFilePath());
                const QFileInfoList entries = folder.entryInfoList(
                    QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::NoSort);
                for (const QFileInfo& entry : entries)
                    candidates << entry.absoluteFilePath();
            }
            else
            {
                candidates << path;
            }
        }
    }

    QStringList files;
    for (const QString& candidate : candidates)
    {
        // Checked again because a dropped path need not be a file; anything else is logged and
        // left out.
        if (QFileInfo(candidate).isFile())
            files << candidate;
        else
            std::cout << "[Info] Ignoring " << candidate.toStdString() << ": Not a file!" << std::endl;
    }

    // Emitted and accepted even when nothing survived, with an empty list.
    emit files_dropped(files);
    event->acceptProposedAction();
}
