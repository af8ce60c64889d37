// The files a save makes beside the photo: hidden temporaries and copies,
// named after it and locked (flock) from their creation, so that another
// save can tell what a stopped save left, and remove only that.

// Local
#include "ost/imageops/save_side_files.h"

// Qt
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>

// STL
#include <algorithm>
#include <cstring>
#include <vector>

// POSIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ost
{
namespace save_side_files
{
namespace
{
const char name_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const int random_letter_count = 8;

QString random_letters()
{
    QString letters;
    for (int i = 0; i < random_letter_count; ++i)
        letters += QLatin1Char(name_letters[QRandomGenerator::global()->bounded(36)]);
    return letters;
}

// name cut to at most limit bytes, a character cut whole.
QString cut_name(QString name, int limit)
{
    while (QFile::encodeName(name).size() > limit) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

// The encoded name, or where it is longer than limit bytes, its start, "~"
// and 8 hex digits of the SHA-1 of the whole encoded name: a hidden name cut
// to fit still belongs to one file only.
QByteArray name_part(const QString& name, int limit)
{
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.size() <= limit)
        return encoded;
    const QByteArray digest = QCryptographicHash::hash(encoded, QCryptographicHash::Sha1).toHex().left(8);
    return QFile::encodeName(cut_name(name, limit - 1 - digest.size())) + '~' + digest;
}

// A hidden name beside a file: prefix, random letters, suffix.
struct hidden_form
{
    QByteArray prefix;
    QByteArray suffix;
};

// A copy of the photo named photo_name is written under
// ".<photo_name>.unfinished-" and random letters (255 bytes at most) until
// it is whole and synced.
hidden_form unfinished_copy_form(const QString& photo_name)
{
    const QByteArray end = QByteArrayLiteral(".unfinished-");
    return {'.' + name_part(photo_name, 255 - 1 - end.size() - random_letter_count) + end, QByteArray()};
}

// The temporary that stands in for the file named file_name:
// ".<file_name>.", random letters and ".tmp", short enough for ExifTool's
// own file beside it.
hidden_form temporary_form(const QString& file_name)
{
    const QByteArray suffix = QByteArrayLiteral(".tmp");
    const int limit = 255 - exiftool_suffix.size() - 2 - random_letter_count - suffix.size();
    return {'.' + name_part(file_name, limit) + '.', suffix};
}

bool has_form(const QByteArray& name, const hidden_form& form)
{
    if (name.size() != form.prefix.size() + random_letter_count + form.suffix.size() || !name.startsWith(form.prefix) ||
        !name.endsWith(form.suffix))
        return false;
    return std::strspn(name.constData() + form.prefix.size(), name_letters) == std::size_t(random_letter_count);
}

// Room for ".backup-99" in a 255-byte name.
const int backup_stem_limit = 245;

// A new, empty file of the given form in the folder, opened for reading and
// writing, locked (flock) from its creation until this save is done with it,
// so that no other save takes it for a leftover. Gives true with the
// descriptor in held and the name, or false with the errno value in error.
bool create_locked_file(int folder, const hidden_form& form, mode_t mode, QString& name, int& error,
                        save_locks::locked_descriptor& held)
{
    error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray encoded = form.prefix + random_letters().toLatin1() + form.suffix;
        name = QFile::decodeName(encoded);
        const int fd = ::openat(folder, encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST)
                break;
            continue;
        }
        held.reset(fd);
        // Where the file system has no locks, no clean-up gets one either and
        // none removes the file.
        (void)::flock(fd, LOCK_EX);
        // Another save may have removed it as a leftover before it was locked.
        struct stat info;
        if (names_held_file(folder, encoded.constData(), fd, info))
            return true;
        error = EEXIST;
        held.reset(-1);
    }
    name.clear();
    return false;
}

// Locks folder/name in held for this call when it is a plain file (no link)
// that no running save holds; false otherwise, with a warning when it cannot
// be opened for another reason than being gone or a link.
bool lock_leftover(int folder, const QByteArray& name, const QString& shown, save_locks::locked_descriptor& held)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT && error != ELOOP)
            qWarning().noquote() << "save: cannot remove" << shown << "(" + error_text(error) + ")";
        return false;
    }
    held.reset(fd);
    struct stat info;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !names_held_file(folder, name.constData(), fd, info) ||
        !S_ISREG(info.st_mode)) {
        held.reset(-1);
        return false;
    }
    return true;
}

void remove_leftover(int folder, const QByteArray& name, const QString& shown, const QString& what)
{
    if (::unlinkat(folder, name.constData(), 0) == 0)
        qWarning().noquote() << "save: removed" << shown << "-" << what;
    else
        qWarning().noquote() << "save: cannot remove" << shown << "(" + error_text(errno) + ")";
}

bool is_plain_file_at(int folder, const QByteArray& name)
{
    struct stat info;
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}
}

QString error_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool same_file(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool names_held_file(int folder, const char* name, int fd, struct stat& held)
{
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(held, named);
}

const QByteArray exiftool_suffix = QByteArrayLiteral("_exiftool_tmp");

QString backup_name(const QString& photo_name)
{
    return cut_name(photo_name, backup_stem_limit) + QStringLiteral(".backup");
}

// A new, private copy of the photo named photo_name under its unfinished name.
bool create_unfinished_copy(int folder, const QString& photo_name, QString& name, int& error,
                            save_locks::locked_descriptor& held)
{
    return create_locked_file(folder, unfinished_copy_form(photo_name), 0600, name, error, held);
}

// The temporary for the file named file_name in folder, at its full path in
// temporary. Private (0600) while it stands in for an existing file; else
// 0666 less the umask.
bool create_temporary(const QString& folder, const QString& file_name, bool private_mode, QString& temporary, int& error,
                      save_locks::locked_descriptor& held)
{
    // Only search rights are needed on the folder, as for any new file in it.
    const descriptor folder_fd(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.fd < 0) {
        error = errno;
        return false;
    }
    QString name;
    const bool made =
        create_locked_file(folder_fd.fd, temporary_form(file_name), private_mode ? 0600 : 0666, name, error, held);
    temporary = made ? folder + QLatin1Char('/') + name : QString();
    return made;
}

// Removes what stopped saves of the file named name left in folder: its
// unfinished copies (they may hold only part of its bytes, and the photo was
// not touched before its copy was whole under a visible name) and its
// temporaries with ExifTool's files beside them. A file that a running save
// still holds locked, a link or anything but a plain file of exactly such a
// name is left alone, and so is everything under a visible name: no save can
// prove such a file its own.
void remove_stopped_leftovers(const QString& folder, const QString& name, const QString& file)
{
    const hidden_form copy_form = unfinished_copy_form(name);
    const hidden_form temporary = temporary_form(name);
    const descriptor folder_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int listed = folder_fd.fd < 0 ? -1 : ::dup(folder_fd.fd);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    std::vector<QByteArray> copies;
    std::vector<QByteArray> temporaries;
    std::vector<QByteArray> exiftool_files;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray found(entry->d_name);
        if (has_form(found, copy_form))
            copies.push_back(found);
        else if (has_form(found, temporary))
            temporaries.push_back(found);
        else if (found.endsWith(exiftool_suffix) &&
                 has_form(found.left(found.size() - exiftool_suffix.size()), temporary))
            exiftool_files.push_back(found);
    }
    ::closedir(entries);
    const auto shown = [&folder](const QByteArray& entry) {
        return folder + QLatin1Char('/') + QFile::decodeName(entry);
    };
    const QString copy_text = QStringLiteral("an unfinished copy of %1 that a stopped save left").arg(file);
    const QString temporary_text = QStringLiteral("a temporary file of %1 that a stopped save left").arg(file);

    for (const QByteArray& entry : copies) {
        save_locks::locked_descriptor held;
        if (lock_leftover(folder_fd.fd, entry, shown(entry), held))
            remove_leftover(folder_fd.fd, entry, shown(entry), copy_text);
    }
    for (const QByteArray& entry : temporaries) {
        save_locks::locked_descriptor held;
        if (!lock_leftover(folder_fd.fd, entry, shown(entry), held))
            continue;
        // ExifTool's file goes first, while the temporary it belongs to is held.
        const QByteArray exiftool_file = entry + exiftool_suffix;
        if (is_plain_file_at(folder_fd.fd, exiftool_file))
            remove_leftover(folder_fd.fd, exiftool_file, shown(exiftool_file), temporary_text);
        remove_leftover(folder_fd.fd, entry, shown(entry), temporary_text);
    }
    // ExifTool's files whose temporary is gone: no running save can use them.
    for (const QByteArray& entry : exiftool_files) {
        const QByteArray owner = entry.left(entry.size() - exiftool_suffix.size());
        struct stat info;
        if (std::find(temporaries.begin(), temporaries.end(), owner) == temporaries.end() &&
            ::fstatat(folder_fd.fd, owner.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
            is_plain_file_at(folder_fd.fd, entry))
            remove_leftover(folder_fd.fd, entry, shown(entry), temporary_text);
    }
}
}
}
