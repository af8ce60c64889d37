// save of image_unified for all five storages: the image goes to a temporary
// file beside the target (beside the file a link names), its metadata is
// written there through ExifTool, and only a complete, checked, synced file
// replaces the target.

// Local
#include "ost/exiftool/exiftool.h"
#include "ost/image/image_allocation.h"
#include "ost/image/image_simple.h"
#include "ost/image/image_unified.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/core/write_file_synced.h"

// Qt
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QVector>

// STL
#include <cerrno>
#include <cstdio>
#include <memory>
#include <type_traits>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ost
{
namespace
{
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

// Encoded in memory and written with every write checked: Qt's TIFF writer
// reports success after a short write. An empty format is the file's suffix.
bool write_qimage(const QImage& image, const QString& file, const QString& format, int quality)
{
    if (image.isNull())
        return false;
    const QByteArray format_text = (format.isEmpty() ? QFileInfo(file).suffix() : format).toUtf8();
    if (format_text.isEmpty())
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format_text);
    writer.setQuality(quality);
    if (!writer.write(image))
        return false;
    buffer.close();
    return write_file_synced(file, encoded.constData(), std::size_t(encoded.size())) == 0;
}

bool write_image(const image_unified<image_simple<1, unsigned char>>& image, const QString& file, const QString& format,
                 int quality, int)
{
    return image.save_qimage(file, format, quality);
}
bool write_image(const image_unified<image_simple<3, unsigned char>>& image, const QString& file, const QString& format,
                 int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    return argb && write_qimage(argb->convertToFormat(QImage::Format_RGB888, Qt::AutoColor), file, format, quality);
}
bool write_image(const image_unified<image_simple<4, unsigned char>>& image, const QString& file, const QString& format,
                 int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    return argb && write_qimage(*argb, file, format, quality);
}
bool write_image(const image_unified<image_freeimage>& image, const QString& file, const QString& format, int quality,
                 int mode)
{
    return static_cast<const image_freeimage&>(image).save(file, format, quality, mode);
}
bool write_image(const image_unified<image_crossbreed>& image, const QString& file, const QString& format, int quality,
                 int)
{
    return write_qimage(image, file, format, quality);
}

// Where a save really writes: a link is followed to the file it names, and
// the saved file gets that file's mode bits and owner.
struct save_target
{
    QString path;
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

bool find_save_target(const QString& file, save_target& target)
{
    struct stat info;
    target.path = file;
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISLNK(info.st_mode)) {
        target.path = QFileInfo(file).canonicalFilePath();
        if (target.path.isEmpty()) {
            qWarning().noquote() << "save:" << file << "is a link to nothing";
            return false;
        }
        if (::stat(QFile::encodeName(target.path).constData(), &info) != 0)
            return false;
    }
    if (!S_ISREG(info.st_mode)) {
        qWarning().noquote() << "save:" << file << "is not a file";
        return false;
    }
    // Whoever may not write the file may not replace it either.
    if (::faccessat(AT_FDCWD, QFile::encodeName(target.path).constData(), W_OK, AT_EACCESS) != 0)
        return false;
    target.exists = true;
    target.mode = info.st_mode & 07777;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    return true;
}

// A fresh hidden file in the folder, named short enough for any folder that
// holds the target (".k3x9q2am.tmp"). Private (0600) while it replaces an
// existing file, whose mode it gets at the end; else 0666 less the umask.
QString reserve_temporary_in(const QString& folder, bool private_mode)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = folder + QStringLiteral("/.");
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
        name += QStringLiteral(".tmp");
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              private_mode ? 0600 : 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// Gives the complete temporary the target's mode and owner and puts it on disk.
bool finish_temporary(const QString& temporary, const save_target& target, bool rewritten)
{
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = true;
    if (target.exists) {
        struct stat info;
        // Owner first: a change of owner clears the set-user-ID bits that fchmod sets.
        if (::fstat(fd, &info) == 0 && (info.st_uid != target.owner || info.st_gid != target.group))
            (void)::fchown(fd, target.owner, target.group);
        ok = ::fchmod(fd, target.mode) == 0;
    }
    // ExifTool wrote a new file in the temporary's place.
    if (ok && rewritten)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

void sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}
}

template <int N, typename T>
bool image_simple<N, T>::save_qimage(const QString& file, const QString& format, int quality) const
{
    static_assert(N == 1 && std::is_same<T, unsigned char>::value, "save_qimage writes one-byte images only");
    const std::shared_ptr<QImage> argb = to_argb32(*this);
    if (!argb || argb->isNull())
        return false;
    QVector<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = 0xff000000u + std::uint32_t(i) * 0x010101u;
    return write_qimage(argb->convertToFormat(QImage::Format_Indexed8, greys, Qt::AutoColor), file, format, quality);
}

template <class Impl>
bool image_unified<Impl>::save(const QString& file, const QString& format, int quality, int mode, bool copy_exif,
                               bool reset_orientation, bool no_metadata) const
{
    if (traits::width(*this) <= 0 && traits::height(*this) <= 0)
        return false;
    save_target target;
    if (!find_save_target(file, target))
        return false;
    const QString folder = QFileInfo(target.path).absolutePath();
    const QString temporary = reserve_temporary_in(folder, target.exists);
    if (temporary.isEmpty()) {
        qWarning().noquote() << "save: cannot create a file beside" << file;
        return false;
    }
    // The temporary's name says nothing of the format: the target's suffix does.
    const QString written_format = format.isEmpty() ? QFileInfo(file).suffix() : format;
    if (!write_image(*this, temporary, written_format, quality, mode)) {
        QFile::remove(temporary);
        return false;
    }

    const QString backup = file + QStringLiteral("_original");
    const bool backup_existed = QFileInfo::exists(backup);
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
        if (!exiftool::write_tags(temporary, filtered))
            qWarning().noquote() << "save: the metadata of" << file << "could not be written";
    }
    // ExifTool's backup of the temporary file, if one was made, is this call's own.
    QFile::remove(temporary + QStringLiteral("_original"));

    if (!finish_temporary(temporary, target, !no_metadata) ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target.path).constData()) != 0) {
        qWarning().noquote() << "save: cannot replace" << file;
        QFile::remove(temporary);
        return false;
    }
    sync_folder(folder);
    // Only a backup that this call created is removed; one the user had stays.
    if (!backup_existed && QFileInfo::exists(backup))
        QFile::remove(backup);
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
