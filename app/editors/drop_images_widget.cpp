/*
 * Turns a drop of local files and folders into the list of regular files it names, working from
 * the names' native bytes. Names that the local file-name encoding cannot round-trip are counted
 * and logged rather than mangled. add_candidates expands folders one level deep with POSIX
 * directory calls, and existing_files keeps only regular files. The count of left-out entries
 * leads to one warning after the drop. files_of_path runs the same steps for a path given as text.
 */
#include "editors/drop_images_widget.h"

// Toolkit
#include <ost/core/open_regular_file.h>
#include <ost/widgets/message_box.h>

// Qt
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>

// STL
#include <iostream>

// POSIX
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void report_unrepresentable(const QByteArray& native_path)
{
    std::cout << "[Info] Ignoring " << QFile::decodeName(native_path).toStdString()
              << ": its name cannot be represented" << std::endl;
}

// The bytes a local URL names; its text form cannot hold every name.
QByteArray native_path_of(const QUrl& url)
{
    // With a host, the path goes through its text form; otherwise the percent-encoded path is
    // decoded straight to bytes, which keeps bytes that text could not hold.
    if (!url.host().isEmpty())
        return QFile::encodeName(url.toLocalFile());
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// The texts that the unrepresentable entries of a folder decode to.
QSet<QString> unrepresentable_names_in(const QString& folder)
{
    QSet<QString> names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        // Keeps the decoded texts of names that do not round-trip, so that a text path can later
        // be matched against them.
        if (!drop_images_widget::is_representable(name))
            names.insert(QFile::decodeName(name));
    }
    ::closedir(listing);
    return names;
}
} // namespace

drop_images_widget::drop_images_widget(QWidget* parent) : QWidget(parent) {}

bool drop_images_widget::is_representable(const QByteArray& native)
{
    // A name is representable when decoding it and encoding it again with the local file-name
    // encoding gives back the same bytes.
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

void drop_images_widget::add_candidates(const QByteArray& native_path, QStringList& candidates, int& left_out)
{
    if (!is_representable(native_path)) {
        // Not decoded: its text would encode back to different bytes, so it would name a different
        // path.
        report_unrepresentable(native_path);
        ++left_out;
        return;
    }
    const QString path = QFile::decodeName(native_path);
    const QFileInfo info(path);
    if (!info.isDir()) {
        candidates << path;
        return;
    }
    // As QDir lists Files | Readable | NoDotAndDotDot without sorting, but
    // from the names' own bytes.
    const QString folder = info.absoluteFilePath();
    const QByteArray native_folder = QFile::encodeName(folder);
    DIR* listing = ::opendir(native_folder.constData());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        // Skips every name starting with a dot, so hidden files go along with . and ..
        if (name.startsWith('.'))
            continue;
        const QByteArray native_file = native_folder + '/' + name;
        struct stat file_info;
        // stat follows symbolic links, so a link to a readable regular file is kept; a failed stat
        // or any other kind of entry is skipped.
        if (::stat(native_file.constData(), &file_info) != 0 || !S_ISREG(file_info.st_mode) ||
            ::access(native_file.constData(), R_OK) != 0)
            continue;
        // Tested after the file checks, so only readable regular files count as left out.
        if (!is_representable(name)) {
            report_unrepresentable(native_file);
            ++left_out;
            continue;
        }
        candidates << QDir(folder).absoluteFilePath(QFile::decodeName(name));
    }
    ::closedir(listing);
}

QStringList drop_images_widget::existing_files(const QStringList& candidates)
{
    QStringList files;
    for (const QString& candidate : candidates) {
        if (ost::is_regular_file(candidate))
            files << candidate;
        else
            std::cout << "[Info] Ignoring " << candidate.toStdString() << ": Not a file!" << std::endl;
    }
    return files;
}

QStringList drop_images_widget::representable_paths(const QStringList& paths, int& left_out)
{
    QHash<QString, QSet<QString>> folders;
    QStringList kept;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        // Each folder is listed only once, however many paths share it.
        auto known = folders.find(folder);
        if (known == folders.end())
            known = folders.insert(folder, unrepresentable_names_in(folder));
        // A file name equal to the decoded text of an unrepresentable entry is left out, because
        // that text may mean a different file.
        if (known->contains(info.fileName())) {
            report_unrepresentable(QFile::encodeName(path));
            ++left_out;
        } else {
            kept << path;
        }
    }
    return kept;
}

QStringList drop_images_widget::files_of_path(const QString& path, int& left_out)
{
    QStringList candidates;
    // The path is expanded only if its name does not match an unrepresentable entry of its folder.
    if (!representable_paths({path}, left_out).isEmpty())
        add_candidates(QFile::encodeName(path), candidates, left_out);
    return existing_files(candidates);
}

void drop_images_widget::warn_left_out(QWidget* parent, int left_out)
{
    if (left_out <= 0)
        return;
    ost::message_box::warning(parent, tr("Files left out"),
                              tr("%n files could not be added: their names cannot be represented on this system. "
                                 "Rename them with a file manager first; the application log lists them.",
                                 "", left_out),
                              QMessageBox::Ok, QMessageBox::NoButton);
}

void drop_images_widget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void drop_images_widget::dropEvent(QDropEvent* event)
{
    QStringList candidates;
    int left_out = 0;
    const QMimeData* mime = event->mimeData();
    if (mime && mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            if (!url.isLocalFile()) {
                std::cout << "[Info] " << url.toString().toStdString() << " is not a local file... skipping"
                          << std::endl;
                continue;
            }
            add_candidates(native_path_of(url), candidates, left_out);
        }
    }

    // Emitted even when no file survived, with an empty list.
    emit files_dropped(existing_files(candidates));
    event->acceptProposedAction();
    if (left_out > 0) {
        // After the drop has ended: the drag source waits while the drop runs.
        QTimer::singleShot(0, this, [this, left_out] { warn_left_out(window(), left_out); });
    }
}
