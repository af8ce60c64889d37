#pragma once
// Stands in for a rename that can neither replace nor copy: Qt's QFile::rename
// follows links when it checks the target and falls back to copy-then-delete.
// Promises, on Linux: a file moves to a new name only when nothing at all (no
// file, folder, link, dangling link, FIFO or socket) has that name, and only
// by renaming its directory entry; it never copies, never writes through a
// link, and on any error leaves the source where it was. The no-replace check
// is atomic where the file system offers renameat2(RENAME_NOREPLACE) or hard
// links; on file systems that offer neither it is an lstat just before rename(2).

// Qt
#include <QString>

namespace ost
{
// The ways to move without replacing, in the order they are tried.
enum class no_replace_method
{
    rename_noreplace, // renameat2(RENAME_NOREPLACE)
    link_unlink, // link(2), then unlink(2) of the old name
    checked_rename, // lstat(2), then rename(2)
};

// 0 on success, otherwise the errno value of the failure (EEXIST when
// new_path is taken). Tries the methods in order while the file system
// refuses them as unsupported.
int move_file_no_replace(const QString& old_path, const QString& new_path);

// One method alone, with no fallback; ENOTSUP-like errors are returned as they
// come (EINVAL or ENOSYS for renameat2, EPERM or EOPNOTSUPP for link).
int move_file_no_replace(const QString& old_path, const QString& new_path, no_replace_method method);

// Whether anything has this name: lstat semantics, a dangling link exists.
bool path_entry_exists(const QString& path);
} // namespace ost
