/*
 * Uses POSIX calls so each failing step's errno can be returned. The loop advances past partial
 * writes and retries after EINTR, then fsync and close run in turn.
 */
#include "ost/core/write_file_synced.h"

// Qt
#include <QFile>

// POSIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ost
{
int write_file_synced(const QString& path, const void* data, std::size_t size)
{
    if (path.isEmpty())
        return ENOENT;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const char* next = static_cast<const char*>(data);
    std::size_t left = size;
    int error = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A write that takes no bytes would make the loop spin forever, so it is reported as EIO.
        if (written == 0) {
            error = EIO;
            break;
        }
        next += written;
        left -= std::size_t(written);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Close always runs, but its error counts only when nothing failed before it.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}
} // namespace ost
