#pragma once
// The files image_unified::save makes beside a photo (hidden temporaries and
// copies, locked from their creation), the visible name of its copy, and the
// clean-up of what stopped saves left. Internal to the save.

// Local
#include "ost/imageops/save_locks.h"

// Qt
#include <QByteArray>
#include <QString>

// POSIX
#include <sys/stat.h>
#include <unistd.h>

namespace ost
{
namespace save_side_files
{
// Closes its descriptor when it goes.
struct descriptor
{
    int fd = -1;
    explicit descriptor(int fd) : fd(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { reset(-1); }
    void reset(int other)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }
};

QString error_text(int error);

bool same_file(const struct stat& one, const struct stat& other);

// Whether name in folder (or a path, with AT_FDCWD) names, without following
// a link, the file fd holds; held receives that file's status.
bool names_held_file(int folder, const char* name, int fd, struct stat& held);

// ExifTool writes a file's new contents to "<file>_exiftool_tmp" first.
extern const QByteArray exiftool_suffix;

// The visible name of the photo's copy without its "-N".
QString backup_name(const QString& photo_name);

// A new, private copy of the photo named photo_name under a hidden name,
// locked; gives true with the descriptor in held and the name, or false with
// the errno value.
bool create_unfinished_copy(int folder, const QString& photo_name, QString& name, int& error,
                            save_locks::locked_descriptor& held);

// The temporary for the file named file_name in folder, locked, at its full
// path in temporary; gives true with the descriptor in held, or false with
// the errno value.
bool create_temporary(const QString& folder, const QString& file_name, bool private_mode, QString& temporary,
                      int& error, save_locks::locked_descriptor& held);

// Removes what stopped saves of the file named name left in folder; file is
// the name the log gives the photo.
void remove_stopped_leftovers(const QString& folder, const QString& name, const QString& file);
}
}
