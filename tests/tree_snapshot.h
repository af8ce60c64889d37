#pragma once

// Everything below a folder as lstat sees it: each entry's relative path with
// its type, and a link's target or a file's checksum. Two equal snapshots
// mean nothing was moved, replaced, written through a link or left outside.

// Qt
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>

// STL
#include <cstdio>

// POSIX
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using tree_snapshot = QMap<QByteArray, QByteArray>; // relative native path -> "type:detail"

inline void add_to_snapshot(tree_snapshot& snapshot, const QByteArray& root, const QByteArray& relative)
{
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    DIR* folder = ::opendir(path.constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray full = root + '/' + child;
        struct stat info;
        if (::lstat(full.constData(), &info) != 0) {
            snapshot[child] = "vanished";
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(full.constData(), target, sizeof(target));
            snapshot[child] = "link:" + QByteArray(target, length > 0 ? int(length) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            snapshot[child] = "folder";
            add_to_snapshot(snapshot, root, child);
        } else if (S_ISREG(info.st_mode)) {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            if (FILE* file = std::fopen(full.constData(), "rb")) {
                char buffer[65536];
                size_t count;
                while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                    hash.addData(buffer, int(count));
                std::fclose(file);
            }
            snapshot[child] = "file:" + hash.result().toHex();
        } else {
            snapshot[child] = "other:" + QByteArray::number(info.st_mode & S_IFMT);
        }
    }
    ::closedir(folder);
}

inline tree_snapshot snapshot_tree(const QString& root)
{
    tree_snapshot snapshot;
    add_to_snapshot(snapshot, QFile::encodeName(root), QByteArray());
    return snapshot;
}

// The snapshot with the entry `from` now named `to` (same folder level).
inline tree_snapshot moved_in_snapshot(tree_snapshot snapshot, const QString& from, const QString& to)
{
    const QByteArray value = snapshot.take(QFile::encodeName(from));
    snapshot[QFile::encodeName(to)] = value;
    return snapshot;
}
