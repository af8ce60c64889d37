// save of image_unified for all five storages: the image goes to a temporary
// file beside the target, its metadata is written there through ExifTool, and
// only a complete file replaces the target.

// Local
#include "ost/exiftool.h"
#include "ost/image_allocation.h"
#include "ost/image_simple.h"
#include "ost/image_unified.h"
#include "ost/image_unified_freeimage.h"

// Qt
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QVector>

// STL
#include <cstdio>
#include <memory>
#include <type_traits>

namespace ost
{
namespace
{
// The pixels of a simple storage as opaque ARGB32 (grey and RGB) or as stored (4 bytes).
template<int N>
std::shared_ptr<QImage> to_argb32(const image_simple<N, unsigned char>& image)
{
    // make_qimage may give no QImage or a null one, and both are returned as they are. A storage
    // with no pixels (count 0) also returns its QImage here, with no pixels set.
    std::shared_ptr<QImage> qimage = make_qimage(QSize(image.width, image.height), QImage::Format_ARGB32);
    if (!qimage || qimage->isNull() || !image.count)
        return qimage;
    // Both bounds are checked, so a QImage smaller than the storage is never written past its
    // edge.
    for (int y = 0; y < image.height && y < qimage->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(qimage->scanLine(y));
        // Source rows are packed, so row y starts y * width * N bytes in.
        const unsigned char* in = image.data + std::size_t(y) * std::size_t(image.width) * N;
        for (int x = 0; x < image.width && x < qimage->width(); ++x) {
            const unsigned char* p = in + std::size_t(x) * N;
            // Grey 0x80 becomes 0xff000000 + 0x80 * 0x010101 = 0xff808080. Three bytes R, G, B
            // become 0xffRRGGBB. Four bytes are copied as stored, alpha included.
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

bool write_qimage(const QImage& image, const QString& file, const QString& format, int quality)
{
    if (image.isNull())
        return false;
    const QByteArray format_text = format.toUtf8();
    // An empty format passes a null pointer, so Qt picks the format from the file's suffix, which
    // reserve_temporary_beside keeps.
    return image.save(file, format_text.isEmpty() ? nullptr : format_text.constData(), quality);
}

bool write_image(const image_unified<image_simple<1, unsigned char>>& image, const QString& file,
                 const QString& format, int quality, int)
{
    // One-byte images go through save_qimage and its grey palette.
    return image.save_qimage(file, format, quality);
}
bool write_image(const image_unified<image_simple<3, unsigned char>>& image, const QString& file,
                 const QString& format, int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    // The opaque ARGB32 copy is turned into RGB888 before writing, so no alpha channel is written.
    return argb && write_qimage(argb->convertToFormat(QImage::Format_RGB888, Qt::AutoColor), file, format, quality);
}
bool write_image(const image_unified<image_simple<4, unsigned char>>& image, const QString& file,
                 const QString& format, int quality, int)
{
    const std::shared_ptr<QImage> argb = to_argb32(image);
    return argb && write_qimage(*argb, file, format, quality);
}
bool write_image(const image_unified<image_freeimage>& image, const QString& file, const QString& format,
                 int quality, int mode)
{
    // This storage writes itself and is the one writer here that uses mode.
    return static_cast<const image_freeimage&>(image).save(file, format, quality, mode);
}
bool write_image(const image_unified<image_crossbreed>& image, const QString& file, const QString& format,
                 int quality, int)
{
    // A crossbreed is a QImage and is written directly.
    return write_qimage(image, file, format, quality);
}

// A fresh file beside the target that keeps its suffix ("x.1a2b3c.png"), so
// the writers choose the same format as for the target.
QString reserve_temporary_beside(const QString& file)
{
    const QFileInfo target(file);
    const QString suffix = target.suffix();
    // For /d/x.png the pattern is /d/x.XXXXXX.png, and QTemporaryFile replaces the Xs with a
    // unique part.
    QString pattern = target.absolutePath() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".XXXXXX");
    if (!suffix.isEmpty())
        pattern += QLatin1Char('.') + suffix;
    QTemporaryFile temporary(pattern);
    // Without auto-remove, the file outlives close() and the QTemporaryFile object, so the name
    // stays reserved for the writer.
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return QString();
    const QString path = temporary.fileName();
    temporary.close();
    // QTemporaryFile creates owner-only files, so the target's permissions are copied. When there
    // is no target yet, the file gets owner read-write and read for group and others.
    const QFile::Permissions permissions =
        target.exists() ? QFile::permissions(file)
                        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                           QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(path, permissions);
    return path;
}
}

template<int N, typename T>
bool image_simple<N, T>::save_qimage(const QString& file, const QString& format, int quality) const
{
    // Only the one-byte instantiation compiles, and it is the one write_image uses.
    static_assert(N == 1 && std::is_same<T, unsigned char>::value, "save_qimage writes one-byte images only");
    const std::shared_ptr<QImage> argb = to_argb32(*this);
    if (!argb || argb->isNull())
        return false;
    // Entry i is opaque grey i, so the Indexed8 conversion maps each grey back to its own index.
    QVector<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = 0xff000000u + std::uint32_t(i) * 0x010101u;
    return write_qimage(argb->convertToFormat(QImage::Format_Indexed8, greys, Qt::AutoColor), file, format, quality);
}

template<class Impl>
bool image_unified<Impl>::save(const QString& file, const QString& format, int quality, int mode, bool copy_exif,
                               bool reset_orientation, bool no_metadata) const
{
    if (traits::width(*this) <= 0 && traits::height(*this) <= 0)
        return false;
    // Everything is written into the temporary, and the target is untouched until the rename.
    const QString temporary = reserve_temporary_beside(file);
    if (temporary.isEmpty()) {
        qWarning().noquote() << "save: cannot create a file beside" << file;
        return false;
    }
    if (!write_image(*this, temporary, format, quality, mode)) {
        QFile::remove(temporary);
        return false;
    }

    // ExifTool names its backup of a file with the suffix _original. Whether one exists now
    // decides what the final clean-up may remove.
    const QString backup = file + QStringLiteral("_original");
    const bool backup_existed = QFileInfo::exists(backup);
    if (!no_metadata) {
        // Without copy_exif the map starts empty, and only the size tags, plus the orientation
        // reset, are written.
        exif_tag_map tags;
        if (copy_exif)
            tags = exif_tags;
        if (reset_orientation) {
            tags.erase(QStringLiteral("Orientation"));
            // With ExifTool's # suffix the value is written as a number, and 1 is the normal
            // orientation.
            tags[QStringLiteral("Orientation#")] = QStringLiteral("1");
        }
        // The size tags always match the pixels saved.
        tags[QStringLiteral("ExifImageWidth")] = QString::number(traits::width(*this));
        tags[QStringLiteral("ExifImageHeight")] = QString::number(traits::height(*this));
        exif_tag_map filtered = exiftool::remove_excluded_tags(tags, false);
        // erase returns the next element, so the iterator is advanced by hand only when nothing
        // was erased.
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
        // A metadata failure only gives a warning, and the image still replaces the target.
        if (!exiftool::write_tags(temporary, filtered))
            qWarning().noquote() << "save: the metadata of" << file << "could not be written";
    }
    // ExifTool's backup of the temporary file, if one was made, is this call's own.
    QFile::remove(temporary + QStringLiteral("_original"));

    // The temporary lies in the target's directory, so the rename stays on one file system. On
    // failure the target is left as it was and the temporary is removed.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) != 0) {
        qWarning().noquote() << "save: cannot replace" << file;
        QFile::remove(temporary);
        return false;
    }
    // Only a backup that this call created is removed; one the user had stays.
    if (!backup_existed && QFileInfo::exists(backup))
        QFile::remove(backup);
    return true;
}

// These explicit instantiations make save exist for exactly these five storages, and save_qimage
// only for one byte.
template bool image_simple<1, unsigned char>::save_qimage(const QString&, const QString&, int) const;
template bool image_unified<image_simple<1, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
template bool image_unified<image_simple<3, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
template bool image_unified<image_simple<4, unsigned char>>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
template bool image_unified<image_freeimage>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
template bool image_unified<image_crossbreed>::save(const QString&, const QString&, int, int, bool, bool, bool) const;
}
