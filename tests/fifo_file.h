#pragma once

// A FIFO made by a test: opening it for reading blocks until a writer comes.
// When the object goes, a reader still stuck in open() is let go (it then
// reads end of file), so a test that meets such a hang fails instead of
// hanging for ever.

// Qt
#include <QByteArray>
#include <QFile>
#include <QString>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class fifo_file
{
public:
    explicit fifo_file(const QString& path) : native(QFile::encodeName(path))
    {
        made = ::mkfifo(native.constData(), 0644) == 0;
    }
    ~fifo_file() { release_readers(); }
    fifo_file(const fifo_file&) = delete;
    fifo_file& operator=(const fifo_file&) = delete;

    bool ok() const { return made; }

    // Opening for reading and writing never blocks on Linux, and it counts
    // as the writer every blocked reader waits for.
    void release_readers() const
    {
        if (!made)
            return;
        const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray native;
    bool made = false;
};
