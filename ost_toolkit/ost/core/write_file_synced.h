#pragma once
// Stands in for a checked, durable write of a whole file, the checks that
// QSaveFile's commit makes without its rename. Promises: the file at path
// (created with 0666 less the umask, or truncated) holds exactly the given
// bytes and they have reached the disk (fsync) when it returns 0; a short
// write, a failed write, fsync or close (full disk, file-size limit, I/O
// error) returns the errno value instead. A failed write may leave a partial
// file behind: callers write to a temporary and drop it.

// Qt
#include <QString>

// STL
#include <cstddef>

namespace ost
{
int write_file_synced(const QString& path, const void* data, std::size_t size);
} // namespace ost
