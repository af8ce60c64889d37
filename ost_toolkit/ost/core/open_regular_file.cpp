/*
 * Opens a path read-only and returns the descriptor only after fstat on that same descriptor shows
 * a regular file, then switches it back to blocking reads. The QFile overload hands that
 * descriptor to a QFile; is_regular_file answers by stat alone.
 */
#include "ost/core/open_regular_file.h"

// Qt
#include <QFile>

// POSIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ost
{
int open_regular_file(const QString& path, int* error)
{
    int dummy = 0;
    // The error is written through a reference, so a null pointer costs no checks further down.
    int& result = error ? *error : dummy;
    result = 0;
    if (path.isEmpty()) {
        result = ENOENT;
        return -1;
    }
    int fd = -1;
    // The open is retried when a signal interrupts it.
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        result = errno;
    else if (!S_ISREG(info.st_mode))
        result = EINVAL;
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK is cleared only after the type check, so later reads block as on any ordinary
    // file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool open_regular_file(QFile& file, const QString& path, int* error)
{
    const int fd = open_regular_file(path, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // EIO marks a failure inside QFile, where open(2) gave no errno.
        if (error)
            *error = EIO;
        return false;
    }
    return true;
}

bool is_regular_file(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace ost
