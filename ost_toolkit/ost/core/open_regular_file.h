#pragma once
// Opens a user's file for reading only when it is a regular file. open(2) of a
// FIFO blocks until a writer comes, and some devices never answer, so the file
// is opened with O_NONBLOCK and the handle itself is checked with fstat: a name
// that was a photo when it was listed and is a FIFO now is refused as well.
// Links are followed. The returned handle reads blocking again.

// Qt
#include <QString>

class QFile;

namespace ost
{
// An open read-only descriptor (close-on-exec) of a regular file, or -1 with
// the errno value in *error; a file that is not regular gives EINVAL.
int open_regular_file(const QString& path, int* error = nullptr);

// Opens file for reading on such a descriptor, which the QFile then owns and
// closes. Qt leaves fileName() empty for a QFile opened on a descriptor.
// False with the errno value in *error otherwise.
bool open_regular_file(QFile& file, const QString& path, int* error = nullptr);

// Whether path names a regular file (stat: links followed). Never opens it.
bool is_regular_file(const QString& path);
} // namespace ost
