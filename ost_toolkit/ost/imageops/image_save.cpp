// save of image_unified for all five storages: the image goes to a temporary
// file beside the target (beside the file a link names) and named after it,
// its metadata is written there through ExifTool, and only a complete,
// checked, synced file replaces the target, with the target's extended
// attributes (ACL, tags). Where a replace would change the target's owner or
// group, split its hard links or lose an attribute, the target is rewritten
// in place instead, with a copy of its old bytes kept beside it under a name
// the log gives until the rewrite is done. Saves of one file hold its lock
// (flock) from start to end, so they run one after the other, and wait for
// it within one bound; what stopped saves left beside it is removed by its
// next save (save_side_files). The story: lock, clean, temporary, metadata,
// replace or rewrite.

// Local
#include "ost/exiftool/exiftool.h"
#include "ost/image/image_allocation.h"
#include "ost/image/image_simple.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/move_file_no_replace.h"
#include "ost/core/write_file_synced.h"
#include "ost/imageops/image_save.h"
#include "ost/imageops/save_locks.h"
#include "ost/imageops/save_side_files.h"

// Qt
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStringList>
#include <QVector>

// STL
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// POSIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ost
{
namespace
{
using namespace save_side_files;
using save_locks::locked_descriptor;
using save_locks::lock_until;
using save_locks::wait_clock;

std::function<void()> rewrite_hook;
std::function<void(detail::rewrite_step)> rewrite_step_hook;

void reached(detail::rewrite_step step)
{
    if (rewrite_step_hook)
        rewrite_step_hook(step);
}

// The pixels of a simple storage as opaque ARGB32 (grey and RGB) or as stored (4 bytes).
template <int N>
std::shared_ptr<QImage> to_argb32(const image_simple<N, unsigned char>& image)
{
    std::shared_ptr<QImage> qimage = make_qimage(QSize(image.width, image.height), QImage::Format_ARGB32);
    if (!qimage || qimage->isNull() || !image.count)
        return qimage;
    for (int y = 0; y < image.height && y < qimage->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(qimage->scanLine(y));
        const unsigned char* in = image.data + std::size_t(y) * std::size_t(image.width) * N;
        for (int x = 0; x < image.width && x < qimage->width(); ++x) {
            const unsigned char* p = in + std::size_t(x) * N;
            if (N == 1)
                row[x] = 0xff000000u + p[0] * 0x010101u;
            else if (N == 3)
                row[x] = 0xff000000u + p[0] * 0x10000u + p[1] * 0x100u + p[2];
            else
                row[x] = load_u32(p);
        }
    }
    return qimage;
}

QString no_memory_text()
{
    return QStringLiteral("there is no memory for its pixels");
}

// Encoded in memory and written with every write checked: Qt's TIFF writer
// reports success after a short write. An empty format is the file's suffix.
// Gives an empty text once written, else the cause.
QString write_qimage(const QImage& image, const QString& file, const QString& format, int quality)
{
    if (image.isNull())
        return no_memory_text();
    const QByteArray format_text = (format.isEmpty() ? QFileInfo(file).suffix() : format).toUtf8();
    if (format_text.isEmpty())
        return QStringLiteral("no format is given");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format_text);
    writer.setQuality(quality);
    if (!writer.write(image))
        return writer.errorString();
    buffer.close();
    const int error = write_file_synced(file, encoded.constData(), std::size_t(encoded.size()));
    return error == 0 ? QString() : error_text(error);
}

// The one-byte image as 8-bit indexed, entry i the opaque grey (i, i, i); null when out of memory.
QImage indexed_grey(const image_simple<1, unsigned char>& image)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    if (!argb || argb->isNull())
        return QImage();
    QVector<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = 0xff000000u + std::uint32_t(i) * 0x010101u;
    return argb->convertToFormat(QImage::Format_Indexed8, greys, Qt::AutoColor);
}

// Each gives an empty text once the image is written, else the cause.
QString write_image(const image_unified<image_simple<1, unsigned char>>& image, const QString& file,
                    const QString& format, int quality, int)
{
    return write_qimage(indexed_grey(image), file, format, quality);
}
QString write_image(const image_unified<image_simple<3, unsigned char>>& image, const QString& file,
                    const QString& format, int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    return argb ? write_qimage(argb->convertToFormat(QImage::Format_RGB888, Qt::AutoColor), file, format, quality)
                : no_memory_text();
}
QString write_image(const image_unified<image_simple<4, unsigned char>>& image, const QString& file,
                    const QString& format, int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    return argb ? write_qimage(*argb, file, format, quality) : no_memory_text();
}
QString write_image(const image_unified<image_freeimage>& image, const QString& file, const QString& format,
                    int quality, int mode)
{
    QString why;
    if (static_cast<const image_freeimage&>(image).save(file, format, quality, mode, &why))
        return QString();
    return why.isEmpty() ? QStringLiteral("FreeImage cannot write it") : why;
}
QString write_image(const image_unified<image_crossbreed>& image, const QString& file, const QString& format,
                    int quality, int)
{
    return write_qimage(image, file, format, quality);
}

// Where a save really writes: a link is followed to the file it names, and
// the saved file keeps that file's mode bits, owner, group and hard links.
struct save_target
{
    QString path;
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Every refused save is told here, in one line that names the file, the
// cause and what became of the file.
void refuse(const QString& file, const QString& why,
            const QString& outcome = QStringLiteral("the file is left as it was"))
{
    qWarning().noquote() << "save: cannot save" << file << "-" << why + QStringLiteral("; ") + outcome;
}

// Fills target afresh; false, with a warning, when the save is refused.
bool find_save_target(const QString& file, save_target& target)
{
    target = save_target();
    target.path = file;
    struct stat info;
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        refuse(file, error_text(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        target.path = QFileInfo(file).canonicalFilePath();
        if (target.path.isEmpty()) {
            refuse(file, QStringLiteral("it is a link to nothing"));
            return false;
        }
        if (::stat(QFile::encodeName(target.path).constData(), &info) != 0) {
            refuse(file, QStringLiteral("the file its link names cannot be read (%1)").arg(error_text(errno)));
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(file, QStringLiteral("it is not a file"));
        return false;
    }
    // Whoever may not write the file may not replace it either.
    if (::faccessat(AT_FDCWD, QFile::encodeName(target.path).constData(), W_OK, AT_EACCESS) != 0) {
        refuse(file, QStringLiteral("it may not be written (%1)").arg(error_text(errno)));
        return false;
    }
    target.exists = true;
    target.mode = info.st_mode & 07777;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    target.links = info.st_nlink;
    target.device = info.st_dev;
    target.inode = info.st_ino;
    return true;
}

// Fills names with what list (llistxattr or flistxattr) gives; a file
// system without extended attributes has none.
template <class List>
bool attribute_names(List list, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::vector<char> buffer(std::size_t(size) + 1, '\0');
        const ssize_t got = list(buffer.data(), std::size_t(size));
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            return false;
        for (const char* name = buffer.data(); name < buffer.data() + got; name += std::strlen(name) + 1)
            names.emplace_back(name);
        return true;
    }
}

// Gives the file at to exactly the extended attributes of the file at from
// (a POSIX ACL is system.posix_acl_access; desktop tags are user.xdg.*),
// dropping any the new file was given by its folder's default ACL. False
// when one cannot be read, set or dropped.
bool copy_attributes(const QString& from, int to)
{
    const QByteArray path = QFile::encodeName(from);
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!attribute_names([&](char* list, std::size_t size) { return ::llistxattr(path.constData(), list, size); },
                         wanted) ||
        !attribute_names([&](char* list, std::size_t size) { return ::flistxattr(to, list, size); }, present))
        return false;
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return false;
    }
    for (const std::string& name : wanted) {
        std::vector<char> value;
        ssize_t got = -1;
        do {
            const ssize_t size = ::lgetxattr(path.constData(), name.c_str(), nullptr, 0);
            if (size < 0)
                return false;
            value.resize(std::size_t(size) + 1);
            got = ::lgetxattr(path.constData(), name.c_str(), value.data(), std::size_t(size));
        } while (got < 0 && errno == ERANGE);
        if (got < 0 || ::fsetxattr(to, name.c_str(), value.data(), std::size_t(got), 0) != 0)
            return false;
    }
    return true;
}

enum class finished
{
    failed,
    ready, // has the target's owner, group, attributes and mode, and is on disk
    // a replace would change the owner or group (they cannot be given to it),
    // split links or lose an attribute
    write_in_place
};

// Gives the complete temporary the target's owner, group, extended attributes
// and mode and puts it on disk; error receives the errno value when it fails.
finished finish_temporary(const QString& temporary, const save_target& target, bool rewritten, int& error)
{
    error = 0;
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return finished::failed;
    }
    const auto done = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno;
        return ok;
    };
    bool ok = true;
    if (target.exists) {
        struct stat info;
        ok = done(::fstat(fd, &info) == 0);
        // Owner first: a change of owner clears the set-user-ID bits that fchmod sets.
        if (ok && (info.st_uid != target.owner || info.st_gid != target.group)) {
            // A member of the file's group may give the group but not the owner.
            if (::fchown(fd, target.owner, target.group) != 0)
                (void)::fchown(fd, uid_t(-1), target.group);
            ok = done(::fstat(fd, &info) == 0);
            if (ok && (info.st_uid != target.owner || info.st_gid != target.group)) {
                ::close(fd);
                return finished::write_in_place;
            }
        }
        // Before the mode, which then sets an ACL's mask as the target's group bits show it.
        if (ok && !copy_attributes(target.path, fd)) {
            ::close(fd);
            return finished::write_in_place;
        }
        ok = ok && done(::fchmod(fd, target.mode) == 0);
    }
    // ExifTool wrote a new file in the temporary's place.
    if (ok && rewritten)
        ok = done(::fsync(fd) == 0);
    if (::close(fd) != 0)
        ok = done(false);
    return ok ? finished::ready : finished::failed;
}

// Copies all bytes of from to the start of to; gives 0 or the errno value,
// and in copied the count of bytes copied. after_block, when set, is called
// each time a block has been written.
int copy_contents(int from, int to, off_t& copied, const std::function<void()>& after_block = {})
{
    std::vector<char> block(std::size_t(1) << 20);
    copied = 0;
    for (;;) {
        const ssize_t got = ::pread(from, block.data(), block.size(), copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::pwrite(to, block.data() + done, std::size_t(got - done), copied + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            if (put == 0)
                return EIO;
            done += put;
        }
        copied += got;
        if (after_block)
            after_block();
    }
}

// Gives 0 once the folder's entries are on disk, or the errno value.
int sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// How long a save waits in all for its photo's lock: a cooperating save of a
// large photo, ExifTool's 60 s for the metadata included, fits in twice over.
std::atomic<int> lock_wait_limit_ms{120000};

// The photos (device, inode) whose lock a save on this thread holds: a save
// started from an event loop that the metadata write runs must not wait for
// the save that runs it.
thread_local std::vector<std::pair<dev_t, ino_t>> photos_held;

// Marks an existing photo held by this thread's save while it lives; the
// saves of one thread nest, so the newest mark is always the last.
struct held_photo
{
    const bool marked;
    explicit held_photo(const save_target& target) : marked(target.exists)
    {
        if (marked)
            photos_held.emplace_back(target.device, target.inode);
    }
    held_photo(const held_photo&) = delete;
    held_photo& operator=(const held_photo&) = delete;
    ~held_photo()
    {
        if (marked)
            photos_held.pop_back();
    }
};

bool held_by_this_thread(const struct stat& info)
{
    return std::find(photos_held.begin(), photos_held.end(), std::make_pair(info.st_dev, info.st_ino)) !=
        photos_held.end();
}

// Opens the file that file names (see find_save_target) and holds an
// exclusive lock (flock) on it until photo is closed, so that saves of one
// photo run one after the other; target is then filled afresh, its path
// checked to name the locked file. A save that waited while the photo was
// replaced goes on with the file its path names then, and one whose photo
// went away saves a new file. photo stays closed for a new file. Where the
// file system gives no lock, the save goes on unlocked, as every save there
// does. The lock is taken through a read-only descriptor where it can be, so that a reader's lease (a Samba
// oplock) stays. The wait has one bound in all. False, with a warning, when
// the save is refused.
bool lock_save_target(const QString& file, save_target& target, locked_descriptor& photo)
{
    const int limit_ms = lock_wait_limit_ms.load();
    const wait_clock::time_point deadline = wait_clock::now() + std::chrono::milliseconds(limit_ms);
    bool announced = false;
    const auto waiting = [&] {
        if (announced)
            return;
        announced = true;
        qWarning().noquote() << "save: waiting for" << file << "- another save or program holds it locked;"
                             << QStringLiteral("the save waits %1 s at most").arg(limit_ms / 1000.0);
        reached(detail::rewrite_step::lock_waited);
    };
    // Another program's lease (a write lease, which a reader breaks too): the
    // open has started its break, and the holder gives way within the
    // system's lease-break time, so the open is tried again within the bound.
    bool lease_announced = false;
    auto lease_pause = std::chrono::milliseconds(1);
    const auto wait_for_lease = [&] {
        if (!lease_announced) {
            lease_announced = true;
            qWarning().noquote() << "save: waiting for" << file << "- another program holds a lease on it;"
                                 << QStringLiteral("the save waits %1 s at most").arg(limit_ms / 1000.0);
        }
        std::this_thread::sleep_for(std::min<wait_clock::duration>(lease_pause, deadline - wait_clock::now()));
        lease_pause = std::min(lease_pause * 2, std::chrono::milliseconds(50));
    };
    // A name found changed is looked at once more past the deadline, without
    // waiting: a photo renamed away then is saved as a new file.
    bool looked_past_deadline = false;
    const auto may_look_again = [&] {
        if (wait_clock::now() < deadline)
            return true;
        if (looked_past_deadline)
            return false;
        looked_past_deadline = true;
        return true;
    };
    for (;;) {
        photo.reset(-1);
        if (!find_save_target(file, target))
            return false;
        if (!target.exists)
            return true;
        const QByteArray path = QFile::encodeName(target.path);
        // O_NONBLOCK: something that is no longer the file (a FIFO) must not block the open.
        const int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.constData(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_WRONLY | flags); // may still be replaced, not rewritten
        if (fd < 0) {
            const int error = errno;
            if ((error == ENOENT || error == ELOOP) && may_look_again())
                continue; // replaced meanwhile
            if (error == EWOULDBLOCK && wait_clock::now() < deadline) {
                wait_for_lease();
                continue;
            }
            if (error == EWOULDBLOCK) {
                refuse(
                    file,
                    QStringLiteral("another program holds a lease on it and kept it for %1 s").arg(limit_ms / 1000.0));
                return false;
            }
            refuse(file, error_text(error));
            return false;
        }
        photo.reset(fd);
        struct stat held;
        if (::fstat(fd, &held) == 0 && held_by_this_thread(held)) {
            refuse(file, QStringLiteral("a save of it is already running on this thread"));
            return false;
        }
        int error = lock_until(fd, deadline, waiting);
        if (error == EBADF && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            // Where flock stands on record locks (NFS), an exclusive one needs a writer.
            const int writer = ::open(path.constData(), O_RDWR | flags);
            if (writer >= 0) {
                photo.reset(writer);
                error = lock_until(writer, deadline, waiting);
            }
        }
        if (error == EWOULDBLOCK) {
            refuse(file, QStringLiteral("another save or program held it locked for %1 s").arg(limit_ms / 1000.0));
            return false;
        }
        reached(detail::rewrite_step::lock_taken);
        if (!names_held_file(AT_FDCWD, path.constData(), photo.fd(), held) || !S_ISREG(held.st_mode) ||
            held.st_dev != target.device || held.st_ino != target.inode) {
            if (may_look_again())
                continue;
            refuse(file, QStringLiteral("it was replaced again and again while the save waited"));
            return false;
        }
        target.mode = held.st_mode & 07777;
        target.owner = held.st_uid;
        target.group = held.st_gid;
        target.links = held.st_nlink;
        return true;
    }
}

// What a photo's access ACL adds to its mode bits.
enum class access_acl
{
    none, // nothing: its owner, group and others are all there is
    extended, // named users or groups, and a mask that the mode's group bits show
    unknown // cannot be read or understood
};

// Reads the photo's system.posix_acl_access into value: a version (2), then
// (tag, permissions, id) entries of 2, 2 and 4 bytes, little-endian.
access_acl read_access_acl(int photo, std::vector<char>& value)
{
    ssize_t got = -1;
    do {
        const ssize_t size = ::fgetxattr(photo, "system.posix_acl_access", nullptr, 0);
        if (size < 0)
            break;
        value.resize(std::size_t(size) + 1);
        got = ::fgetxattr(photo, "system.posix_acl_access", value.data(), std::size_t(size));
    } while (got < 0 && errno == ERANGE);
    if (got < 0)
        return errno == ENODATA || errno == ENOTSUP ? access_acl::none : access_acl::unknown;
    value.resize(std::size_t(got));
    const auto byte = [&value](std::size_t at) { return unsigned(static_cast<unsigned char>(value[at])); };
    const std::size_t header = 4;
    const std::size_t entry = 8;
    if (value.size() < header || (value.size() - header) % entry != 0 ||
        (byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24) != 2)
        return access_acl::unknown;
    access_acl kind = access_acl::none;
    for (std::size_t at = header; at < value.size(); at += entry) {
        switch (byte(at) | byte(at + 1) << 8) {
        case 0x01: // the owner
        case 0x04: // the owning group
        case 0x20: // others
            break;
        case 0x02: // a named user
        case 0x08: // a named group
        case 0x10: // the mask
            kind = access_acl::extended;
            break;
        default:
            return access_acl::unknown;
        }
    }
    return kind;
}

// Makes the copy's access ACL the photo's when both have the same group, and
// removes any other (one its folder handed down). False when the copy does
// not get the photo's access whole: its ACL cannot be read, or has entries
// that the copy of another group cannot carry, or a set or remove fails.
bool give_access_acl(int photo, int copy, bool same_group)
{
    static const char acl[] = "system.posix_acl_access";
    std::vector<char> value;
    const access_acl kind = read_access_acl(photo, value);
    if (kind == access_acl::extended && same_group)
        return ::fsetxattr(copy, acl, value.data(), value.size(), 0) == 0;
    const bool removed = ::fremovexattr(copy, acl) == 0 || errno == ENODATA || errno == ENOTSUP;
    return removed && kind == access_acl::none;
}

// Gives the copy the photo's owner and group as far as the saver may, and the
// photo's permission bits, never more: no set-ID or sticky bit, and while its
// group is not the photo's, its group and others get only what both the
// photo's group and others had. The ACL goes with the group: a photo whose
// ACL the copy cannot carry whole leaves the copy to its owner alone. Never
// fails the save: at worst the copy stays private.
void give_photo_access(int photo, const struct stat& photo_info, int copy)
{
    // A member of the photo's group may give the group but not the owner.
    if (::fchown(copy, photo_info.st_uid, photo_info.st_gid) != 0)
        (void)::fchown(copy, uid_t(-1), photo_info.st_gid);
    struct stat info;
    if (::fstat(copy, &info) != 0)
        return;
    mode_t mode = photo_info.st_mode & 0777;
    const bool same_group = info.st_gid == photo_info.st_gid;
    if (!same_group) {
        const mode_t shared = (mode >> 3) & mode & 07;
        mode = (mode & 0700) | (shared << 3) | shared;
    }
    // After the ACL, whose mask the mode then sets; after the owner, whose
    // change may clear mode bits.
    if (!give_access_acl(photo, copy, same_group))
        mode &= 0700;
    (void)::fchmod(copy, mode);
}

// Gives the copy named unfinished its visible name beside the photo at path:
// "<name>.backup", or "<name>.backup-1", ... when that is taken; nothing that
// exists is replaced. Gives 0 and the name in backup, or the errno value.
// taken receives the names found in the way (copies an earlier save may have
// left), empty the empty files among them: another program's, or a name a
// stopped save had claimed for its copy; either way no copy of the photo.
int name_copy(int folder, const QString& unfinished, const QString& path, QString& backup, QStringList& taken,
              QStringList& empty)
{
    const QFileInfo info(path);
    const QString first = backup_name(info.fileName());
    int error = EEXIST;
    for (int variant = 0; variant < 100; ++variant) {
        const QString name = variant == 0 ? first : first + QLatin1Char('-') + QString::number(variant);
        const QString full = info.absolutePath() + QLatin1Char('/') + name;
        error = move_file_no_replace_at(folder, unfinished, folder, name);
        if (error == 0) {
            backup = full;
            return 0;
        }
        if (error != EEXIST)
            return error;
        struct stat found;
        if (::fstatat(folder, QFile::encodeName(name).constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(found.st_mode) && found.st_size == 0)
            empty << full;
        else
            taken << full;
    }
    return error;
}

// Removes the copy of the photo that copy holds, shown as path, from folder,
// but only while path's name still holds it: another program may have moved
// a file of its own onto that name meanwhile, and that file is left alone. A
// file moved there between the check and the removal is still lost: no
// system call removes a name only while it holds a given file.
void remove_own_copy(int folder, const QString& path, int copy)
{
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    struct stat held;
    if (names_held_file(folder, name.constData(), copy, held)) {
        if (::unlinkat(folder, name.constData(), 0) != 0)
            qWarning().noquote() << "save: cannot remove" << path << "(" + error_text(errno) + ")";
        return;
    }
    struct stat named;
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0)
        qWarning().noquote() << "save:" << path
                             << "now holds another file than this save's copy; that file is left alone";
    else
        qWarning().noquote() << "save: this save's copy" << path << "was moved or removed by another program";
}

// Rewrites the target itself with the temporary's bytes, so that it keeps
// its owner, group, attributes and hard links. This cannot be atomic, so a
// complete, synced copy of the old bytes is made beside it first, under a
// hidden name until it is whole, with the photo's owner, group and mode, then
// under a visible name that the log gives before the first byte of the photo
// is written: after a kill or a crash the old photo is found there. When the
// rewrite fails (a full disk), the old bytes are put back from that copy. The
// copy is removed at the end, unless it is the only place left that holds the
// old bytes. locked is the target as this save locked it.
bool rewrite_in_place(const QString& temporary, const save_target& target, const QString& file, int locked)
{
    using detail::rewrite_step;
    const QString folder = QFileInfo(target.path).absolutePath();
    // Only now opened for writing, which breaks a reader's lease.
    const QByteArray path = QFile::encodeName(target.path);
    const descriptor writer(::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    const int open_error = writer.fd < 0 ? errno : 0;
    const int photo = writer.fd;
    struct stat info;
    struct stat locked_info;
    if (open_error != 0 || ::fstat(locked, &locked_info) != 0 ||
        !names_held_file(AT_FDCWD, path.constData(), photo, info) || !same_file(info, locked_info)) {
        const QString why = open_error == EWOULDBLOCK ? QStringLiteral("another program holds a lease on it")
            : open_error != 0                         ? error_text(open_error)
                                                      : QStringLiteral("it changed while it was saved");
        refuse(file, QStringLiteral("it must be rewritten in place, and %1").arg(why));
        return false;
    }

    // The copy's names are made and moved in the folder held open.
    const descriptor folder_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = folder_fd.fd < 0 ? errno : 0;
    QString unfinished;
    QString backup;
    QStringList taken;
    QStringList empty;
    locked_descriptor copy;
    if (error == 0)
        (void)create_unfinished_copy(folder_fd.fd, QFileInfo(target.path).fileName(), unfinished, error, copy);
    off_t old_size = 0;
    if (copy.fd() >= 0) {
        reached(rewrite_step::copy_made);
        error = copy_contents(photo, copy.fd(), old_size, [] { reached(rewrite_step::copy_written); });
        if (error == 0 && old_size != info.st_size)
            error = EAGAIN; // written by someone else meanwhile
        if (error == 0) {
            give_photo_access(photo, info, copy.fd());
            reached(rewrite_step::copy_owned);
            error = ::fsync(copy.fd()) == 0 ? 0 : errno;
        }
        if (error == 0) {
            reached(rewrite_step::copy_synced);
            error = name_copy(folder_fd.fd, unfinished, target.path, backup, taken, empty);
        }
        if (error == 0) {
            reached(rewrite_step::copy_named);
            error = ::fsync(folder_fd.fd) == 0 ? 0 : errno;
        }
    }
    if (error != 0) {
        refuse(file,
               QStringLiteral("it must be rewritten in place, and no copy of it can be kept in %1 (%2)")
                   .arg(folder, error_text(error)));
        if (!backup.isEmpty())
            remove_own_copy(folder_fd.fd, backup, copy.fd());
        else if (!unfinished.isEmpty())
            remove_own_copy(folder_fd.fd, unfinished, copy.fd());
        return false;
    }
    reached(rewrite_step::folder_synced);
    QString plan = QStringLiteral("save: rewriting %1 in place; its old contents are kept in %2 until it is done")
                       .arg(file, backup);
    if (!taken.isEmpty())
        plan += QStringLiteral("; already there and kept: %1").arg(taken.join(QStringLiteral(", ")));
    for (const QString& name : empty)
        plan += QStringLiteral("; passed over %1, an empty file and no copy of %2").arg(name, file);
    qWarning().noquote() << plan;

    {
        const descriptor saved(::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        off_t new_size = 0;
        bool first_block = true;
        const auto after_block = [&first_block] {
            reached(rewrite_step::photo_written);
            if (first_block && rewrite_hook)
                rewrite_hook();
            first_block = false;
        };
        error = saved.fd < 0 ? errno : copy_contents(saved.fd, photo, new_size, after_block);
        if (error == 0 && ::ftruncate(photo, new_size) != 0)
            error = errno;
        if (error == 0 && ::fsync(photo) != 0)
            error = errno;
    }
    if (error != 0) {
        // The old bytes go back over blocks the file already had.
        off_t restored = 0;
        const bool back = copy_contents(copy.fd(), photo, restored) == 0 && restored == old_size &&
            ::ftruncate(photo, old_size) == 0 && ::fsync(photo) == 0;
        if (back) {
            remove_own_copy(folder_fd.fd, backup, copy.fd());
            (void)::fsync(folder_fd.fd);
            refuse(file, QStringLiteral("it cannot be rewritten (%1)").arg(error_text(error)),
                   QStringLiteral("its old contents were put back"));
        } else {
            refuse(file, QStringLiteral("it cannot be rewritten (%1)").arg(error_text(error)),
                   QStringLiteral("nor can its old contents be put back: they are kept in %1").arg(backup));
        }
        return false;
    }
    reached(rewrite_step::photo_synced);
    remove_own_copy(folder_fd.fd, backup, copy.fd());
    (void)::fsync(folder_fd.fd);
    reached(rewrite_step::copy_removed);
    return true;
}
}

namespace detail
{
void set_rewrite_hook(std::function<void()> hook)
{
    rewrite_hook = std::move(hook);
}

void set_rewrite_step_hook(std::function<void(rewrite_step)> hook)
{
    rewrite_step_hook = std::move(hook);
}

int set_lock_wait_limit(int milliseconds)
{
    return lock_wait_limit_ms.exchange(milliseconds);
}
}

template <int N, typename T>
bool image_simple<N, T>::save_qimage(const QString& file, const QString& format, int quality) const
{
    static_assert(N == 1 && std::is_same<T, unsigned char>::value, "save_qimage writes one-byte images only");
    return write_qimage(indexed_grey(*this), file, format, quality).isEmpty();
}

template <class Impl>
bool image_unified<Impl>::save(const QString& file, const QString& format, int quality, int mode, bool copy_exif,
                               bool reset_orientation, bool no_metadata) const
{
    if (traits::width(*this) <= 0 && traits::height(*this) <= 0) {
        refuse(file, QStringLiteral("the image is empty"));
        return false;
    }
    save_target target;
    locked_descriptor photo;
    if (!lock_save_target(file, target, photo))
        return false;
    const held_photo mark(target);
    const QString folder = QFileInfo(target.path).absolutePath();
    const QString name = QFileInfo(target.path).fileName();
    // Only a file that exists can have leftovers: the save of a new one reads no folder.
    if (target.exists)
        remove_stopped_leftovers(folder, name, file);
    QString temporary;
    locked_descriptor held_temporary;
    // The temporary's name says nothing of the format: the target's suffix does.
    const QString written_format = format.isEmpty() ? QFileInfo(file).suffix() : format;
    // The image alone, in a fresh temporary; when tells when, for the refusal.
    const auto write_temporary = [&](const QString& when) {
        if (written_format.isEmpty()) {
            refuse(file, when + QStringLiteral("its name has no suffix that gives a format, nor is one given"));
            return false;
        }
        int error = 0;
        if (!create_temporary(folder, name, target.exists, temporary, error, held_temporary)) {
            refuse(file,
                   when +
                       QStringLiteral("no temporary file can be made in its folder %1 (%2)")
                           .arg(folder, error_text(error)));
            return false;
        }
        reached(detail::rewrite_step::temporary_made);
        const QString failure = write_image(*this, temporary, written_format, quality, mode);
        if (failure.isEmpty())
            return true;
        refuse(file, when + QStringLiteral("the image cannot be written as %1 (%2)").arg(written_format, failure));
        QFile::remove(temporary);
        return false;
    };
    if (!write_temporary(QString()))
        return false;

    if (!no_metadata) {
        exif_tag_map tags;
        if (copy_exif)
            tags = exif_tags;
        if (reset_orientation) {
            tags.erase(QStringLiteral("Orientation"));
            tags[QStringLiteral("Orientation#")] = QStringLiteral("1");
        }
        tags[QStringLiteral("ExifImageWidth")] = QString::number(traits::width(*this));
        tags[QStringLiteral("ExifImageHeight")] = QString::number(traits::height(*this));
        exif_tag_map filtered = exiftool::remove_excluded_tags(tags, false);
        for (auto it = filtered.begin(); it != filtered.end();) {
            // The bridge's own check: no line breaks, real tag names, never FileName,
            // Directory or another tag that would move the file.
            if (!exiftool::is_writable_tag(it->first, it->second)) {
                qWarning().noquote() << "save: not writing the tag" << it->first << "into" << file;
                it = filtered.erase(it);
            } else {
                ++it;
            }
        }
        if (!exiftool::write_tags(temporary, filtered)) {
            // An ExifTool stopped while it wrote the temporary back leaves it
            // half rewritten: the image goes once more into a fresh one.
            qWarning().noquote() << "save: the metadata of" << file
                                 << "could not be written; the image is saved without it";
            QFile::remove(temporary + QString::fromLatin1(exiftool_suffix));
            QFile::remove(temporary);
            if (!write_temporary(QStringLiteral("after its metadata failed, ")))
                return false;
        }
    }
    // ExifTool's backup of the temporary, if one was made, is this call's own;
    // "<file>_original" is another program's (the user's own ExifTool).
    QFile::remove(temporary + QStringLiteral("_original"));

    // A replace would split hard links or hand the file to the saver.
    int error = 0;
    const finished state = target.exists && target.links > 1 ? finished::write_in_place
                                                             : finish_temporary(temporary, target, !no_metadata, error);
    if (state == finished::write_in_place) {
        const bool written = rewrite_in_place(temporary, target, file, photo.fd());
        QFile::remove(temporary);
        if (!written)
            return false;
    } else if (state == finished::failed) {
        refuse(file, QStringLiteral("the new file cannot be made ready to replace it (%1)").arg(error_text(error)));
        QFile::remove(temporary);
        return false;
    } else if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target.path).constData()) != 0) {
        error = errno;
        refuse(file, QStringLiteral("it cannot be replaced (%1)").arg(error_text(error)));
        QFile::remove(temporary);
        return false;
    } else {
        (void)sync_folder(folder);
    }
    return true;
}

template bool image_simple<1, unsigned char>::save_qimage(const QString&, const QString&, int) const;
template bool image_unified<image_simple<1, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<3, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool,
                                                                  bool) const;
template bool image_unified<image_simple<4, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool,
                                                                  bool) const;
template bool image_unified<image_freeimage>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
template bool image_unified<image_crossbreed>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
}
