#include "ost/core/move_file_no_replace.h"

// Qt
#include <QFile>

// POSIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ost
{
namespace
{
int rename_noreplace(const char* old_path, const char* new_path)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    const int result = ::renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE);
#else
    const int result = int(::syscall(SYS_renameat2, AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE));
#endif
    return result == 0 ? 0 : errno;
}

int link_unlink(const char* old_path, const char* new_path)
{
    // link(2) fails with EEXIST, atomically, when anything has the new name.
    if (::link(old_path, new_path) != 0)
        return errno;
    if (::unlink(old_path) != 0) {
        const int error = errno;
        // The new name is our own second link to the same file: drop it again.
        ::unlink(new_path);
        return error;
    }
    return 0;
}

int checked_rename(const char* old_path, const char* new_path)
{
    struct stat info;
    if (::lstat(old_path, &info) != 0)
        return errno;
    if (::lstat(new_path, &info) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    // Small race window: a file created at new_path between the lstat and the
    // rename is replaced. Only file systems without renameat2 flags and
    // without hard links (some FUSE mounts) get here.
    return ::rename(old_path, new_path) == 0 ? 0 : errno;
}

int move_native(const char* old_path, const char* new_path, no_replace_method method)
{
    switch (method) {
    case no_replace_method::rename_noreplace:
        return rename_noreplace(old_path, new_path);
    case no_replace_method::link_unlink:
        return link_unlink(old_path, new_path);
    case no_replace_method::checked_rename:
        return checked_rename(old_path, new_path);
    }
    return EINVAL;
}
} // namespace

int move_file_no_replace(const QString& old_path, const QString& new_path, no_replace_method method)
{
    if (old_path.isEmpty() || new_path.isEmpty())
        return ENOENT;
    return move_native(QFile::encodeName(old_path).constData(), QFile::encodeName(new_path).constData(), method);
}

int move_file_no_replace(const QString& old_path, const QString& new_path)
{
    if (old_path.isEmpty() || new_path.isEmpty())
        return ENOENT;
    const QByteArray old_native = QFile::encodeName(old_path);
    const QByteArray new_native = QFile::encodeName(new_path);
    int error = rename_noreplace(old_native.constData(), new_native.constData());
    if (error != EINVAL && error != ENOSYS)
        return error;
    error = link_unlink(old_native.constData(), new_native.constData());
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return error;
    return checked_rename(old_native.constData(), new_native.constData());
}

bool path_entry_exists(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}
} // namespace ost
