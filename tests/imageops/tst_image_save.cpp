// save with the real exiftool, encode_png, and unpack_rg.

// Local
#include "image_save_test_helpers.h"
#include "no_replace_file_system.h"
#include "ost/core/move_file_no_replace.h"
#include "ost/exiftool/exiftool.h"
#include "ost/freeimage/image_unified_freeimage.h"
#include "ost/imageops/image_save.h"
#include "slow_exiftool.h"

// FreeImage
#include <FreeImage.h>

// Qt
#include <QDeadlineTimer>
#include <QDir>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// POSIX
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// Gives the pixel's stored bytes as one 32-bit value, the form the tests compare with
// QImage::pixel after reading a saved file back.
std::uint32_t load_u32_of(const bgra_image& image, int x, int y)
{
    const std::vector<unsigned char> bytes = pixel_bytes(image, x, y);
    return ost::load_u32(bytes.data());
}

// Permission, set-ID and sticky bits of path, the file type masked off by 07777; 0 when stat
// fails, a mode none of the tested files is given.
mode_t mode_of(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(0);
}

// The user and group id that child saves and readers switch to when the test runs as root.
const uid_t nobody = 65534;
// Ids that no account on the test machine needs to have.
const uid_t photo_owner = 23011;
// shared_group is handed to savers and readers as a supplementary group in some rows; other_group
// never is, so a photo in it lies outside the saver's groups.
const gid_t shared_group = 23012;
const gid_t other_group = 23013;

// Makes each call of the two system calls in this process fail with error.
bool fail_system_calls(long one, long other, int error)
{
    // Classic BPF over seccomp_data: load the call number; if it equals one, jump over the next
    // test straight to the errno return; if it equals other, fall into that return; otherwise skip
    // it and allow the call. Passing the same call twice fails just that one.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(one), 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(other), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    // PR_SET_NO_NEW_PRIVS lets a process without CAP_SYS_ADMIN install the filter. A seccomp
    // filter cannot be removed and is inherited by children, so the tests call this only inside a
    // child; false when either prctl fails.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Opens path as who in a forked child, so the test process keeps its own ids. The child returns 4
// when it cannot switch, 1 when the file opens and holds exactly expected, otherwise 0; only 1
// counts, so a failed switch reads as not readable.
bool readable_by(const QString& path, const user& who, const QByteArray& expected)
{
    const int read = in_child([&] {
        if (!become(who))
            return 4;
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == expected ? 1 : 0;
    });
    return read == 1;
}

// A file's extended attributes, one "name=hex value" each, sorted.
QStringList attributes(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Room for 64 KiB of names; llistxattr and lgetxattr do not follow a final symlink. On error
    // size is -1, clamped to 0, which yields an empty list rather than a failure.
    QByteArray names(65536, '\0');
    const ssize_t size = ::llistxattr(encoded.constData(), names.data(), std::size_t(names.size()));
    QStringList found;
    // Names come NUL-separated with a NUL after the last, so split yields a trailing empty piece
    // that the check below drops.
    for (const QByteArray& name : names.left(int(std::max<ssize_t>(size, 0))).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t length =
            ::lgetxattr(encoded.constData(), name.constData(), value.data(), std::size_t(value.size()));
        // Values are hex-encoded so binary ACL blobs compare as text; a value that cannot be read
        // is listed as unreadable instead of being left out, so losing read access still shows as
        // a difference.
        found << QString::fromUtf8(name) + QLatin1Char('=') +
                (length < 0 ? QStringLiteral("unreadable") : QString::fromLatin1(value.left(int(length)).toHex()));
    }
    found.sort();
    return found;
}

// A POSIX ACL as the kernel stores it in system.posix_acl_access or
// system.posix_acl_default: version 2, then (tag, permissions, id) entries in
// the kernel's order. Gives the owner its rights, one more user read (and
// search), the group and the mask the same, others nothing.
QByteArray acl_granting_read(uid_t reader, bool folder)
{
    struct entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    // Read is 4 for a file and 5, read and search, for a folder; the owner gets 6 or 7, the same
    // bits with write added.
    const std::uint16_t read = folder ? 5 : 4;
    // The id stored in the entries that name no particular user.
    const std::uint32_t no_id = 0xffffffffu;
    const entry entries[] = {{0x01, std::uint16_t(folder ? 7 : 6), no_id},
                             {0x02, read, std::uint32_t(reader)},
                             {0x04, read, no_id},
                             {0x10, read, no_id},
                             {0x20, 0, no_id}};
    // Version 2 in native byte order, then the five entries as they lie in memory, 8 bytes each
    // since the 16-bit fields fill the 4 bytes before the 32-bit one: 4 + 5 × 8 = 44 bytes in all.
    const std::uint32_t version = 2;
    QByteArray blob(reinterpret_cast<const char*>(&version), sizeof version);
    blob.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return blob;
}

// A FreeImage bitmap filled with noise from the fixed seed 11, so each call gives the same pixels.
free_image free_noise(int w, int h)
{
    free_image image{image_freeimage(w, h)};
    randomise(image, 11);
    return image;
}

// Claim hook that ends the process at once with SIGKILL, which cannot be caught, so nothing the
// save would do after the claim runs.
void kill_at_claim(int, const char*)
{
    ::raise(SIGKILL);
}

// Runs its function when it goes: undoes what a test did to the system even when a check fails.
struct undo_at_end
{
    std::function<void()> undo;
    ~undo_at_end()
    {
        // An emptied function is skipped: tests that must undo early call it themselves and then
        // set undo to nullptr so it does not run a second time.
        if (undo)
            undo();
    }
};

// Takes a lease of the given kind on path through a descriptor of this
// process; -1, with errno, when the file system or the system gives none. A
// broken lease is told with SIGIO, which would end the test: it is ignored.
int take_lease(const QString& path, int kind)
{
    // SIGIO is ignored before the lease exists, so a break that starts right after F_SETLEASE
    // cannot end the process.
    std::signal(SIGIO, SIG_IGN);
    // A write lease is taken through a read-write descriptor, a read lease through a read-only
    // one. If open fails, fd is -1 and errno is open's.
    const int fd = ::open(QFile::encodeName(path).constData(), (kind == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0 && ::fcntl(fd, F_SETLEASE, kind) != 0) {
        // close may change errno, so the F_SETLEASE error is kept and put back for the caller's
        // skip message.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Releases the lease, closes its descriptor and puts SIGIO back to its default, undoing
// take_lease.
void give_up_lease(int fd)
{
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    std::signal(SIGIO, SIG_DFL);
}

// The text strerror gives for error, as the refusal and warning lines are matched against it.
QString error_named(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}

class tst_image_save : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Path of name inside the shared temporary folder.
    QString file(const QString& name) const { return dir.filePath(name); }
    // Plain files of the folder, hidden ones included, sorted by name; subfolders are left out,
    // and the expected lists in the tests are written in this sorted order.
    QStringList listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    // Every test writes under dir, so nothing runs if it could not be made.
    void initTestCase() { QVERIFY(dir.isValid()); }
    // ExifTool is used across tests by read_tags and by saves with metadata; it is shut down once,
    // after the last test.
    void cleanupTestCase() { ost::exiftool::shutdown(); }
    // After each test the folder's mode goes back to 0700, since several tests open it to 0777 for
    // another user, and every file and subfolder is removed so the next test starts from an empty
    // listing.
    void cleanup()
    {
        (void)::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        for (const QString& name : listing())
            QFile::remove(file(name));
        for (const QString& name : QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            QDir(file(name)).removeRecursively();
    }

    void save_writes_metadata_and_resets_orientation();
    void save_keeps_a_backup_the_user_had();
    void failed_save_leaves_the_target_alone();
    void save_without_metadata_sends_nothing();
    void metadata_cut_short_leaves_the_image_whole_data();
    void metadata_cut_short_leaves_the_image_whole();
    void grey_image_is_an_indexed_grey_png();
    void encode_png_gives_true_colours();
    void unpack_rg_splits_channels();
    void short_write_leaves_the_target_untouched_data();
    void short_write_leaves_the_target_untouched();
    void save_through_a_link_writes_the_linked_file();
    void longest_file_name_can_be_saved();
    void saved_file_keeps_the_mode_bits_data();
    void saved_file_keeps_the_mode_bits();
    void unwritable_target_is_refused();
    void photo_whose_acl_is_corrupt_is_refused_with_the_reason();
    void another_users_photo_keeps_owner_group_and_mode_data();
    void another_users_photo_keeps_owner_group_and_mode();
    void hard_linked_photo_keeps_its_links();
    void failed_rewrite_keeps_the_old_photo_data();
    void failed_rewrite_keeps_the_old_photo();
    void folder_without_room_for_a_temporary_is_refused_with_a_warning();
    void killed_rewrite_leaves_the_old_photo_under_a_named_copy_data();
    void killed_rewrite_leaves_the_old_photo_under_a_named_copy();
    void leftover_copy_is_announced_and_kept();
    void other_programs_files_beside_the_photo_stay_data();
    void other_programs_files_beside_the_photo_stay();
    void file_moved_onto_the_copys_name_stays_data();
    void file_moved_onto_the_copys_name_stays();
    void kill_at_any_step_leaves_only_whole_visible_copies();
    void only_unfinished_copies_of_the_photo_are_removed();
    void killed_rewrite_leaves_a_copy_with_the_photos_rights_data();
    void killed_rewrite_leaves_a_copy_with_the_photos_rights();
    void killed_rewrite_keeps_the_copy_from_those_the_photos_acl_keeps_out_data();
    void killed_rewrite_keeps_the_copy_from_those_the_photos_acl_keeps_out();
    void save_keeps_extended_attributes_and_acl_data();
    void save_keeps_extended_attributes_and_acl();
    void attribute_the_saver_cannot_give_keeps_the_photo_in_place();
    void two_saves_of_one_photo_never_mix_it_data();
    void two_saves_of_one_photo_never_mix_it();
    void next_save_leaves_only_the_photo_and_whole_copies_data();
    void next_save_leaves_only_the_photo_and_whole_copies();
    void only_stopped_saves_temporaries_of_the_file_are_removed();
    void leftovers_of_photos_whose_names_are_cut_alike_stay_apart();
    void photo_changed_as_the_wait_runs_out_data();
    void photo_changed_as_the_wait_runs_out();
    void write_lease_data();
    void write_lease();
    void every_refusal_names_the_photo_and_its_cause_data();
    void every_refusal_names_the_photo_and_its_cause();
};

// The tags name another file and folder (FileName in two spellings, Directory, System:Directory),
// an Orientation and a two-line Artist; the checks expect nothing moved or renamed, the
// Orientation back to normal, and Make and Artist left out.
void tst_image_save::save_writes_metadata_and_resets_orientation()
{
    bgra_image image = gradient(12, 8);
    image.exif_tags[QStringLiteral("Make")] = QStringLiteral("TestMaker");
    image.exif_tags[QStringLiteral("Orientation")] = QStringLiteral("Rotate 90 CW");
    image.exif_tags[QStringLiteral("FileName")] = QStringLiteral("moved.png");
    image.exif_tags[QStringLiteral("filename")] = QStringLiteral("moved2.png");
    image.exif_tags[QStringLiteral("Directory")] = QStringLiteral("/tmp/elsewhere");
    image.exif_tags[QStringLiteral("System:Directory")] = QStringLiteral("/tmp/elsewhere");
    image.exif_tags[QStringLiteral("Artist")] = QStringLiteral("two\nlines");
    QVERIFY(image.save(file("x.png"), QString(), 90, 0, true, true, false));

    // Nothing renamed or moved, no temporary file or backup left behind.
    QCOMPARE(listing(), QStringList{"x.png"});
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("x.png"), false, false);
    QCOMPARE(tags.at(QStringLiteral("Orientation")), QStringLiteral("Horizontal (normal)"));
    // Tags of the exclusion catalogue (Make, Artist, ExifImageWidth, ...) are filtered out.
    QVERIFY(!tags.count(QStringLiteral("Artist")));
    QVERIFY(!tags.count(QStringLiteral("Make")));
    // The pixel read back must equal the stored pixel as a 32-bit value, so the channels went out
    // in the right order.
    QCOMPARE(QImage(file("x.png")).pixel(3, 2), QRgb(load_u32_of(image, 3, 2)));
}

// x.png_original here is the user's own file: a save with metadata must neither overwrite nor
// remove it.
void tst_image_save::save_keeps_a_backup_the_user_had()
{
    QFile backup(file("x.png_original"));
    QVERIFY(backup.open(QIODevice::WriteOnly));
    backup.write("the user's own file");
    backup.close();
    QVERIFY(gradient(5, 5).save(file("x.png"), QStringLiteral("PNG"), 90, 0, false, true, false));
    QCOMPARE(contents(file("x.png_original")), QByteArray("the user's own file"));
    QCOMPARE(listing(), (QStringList{"x.png", "x.png_original"}));
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("x.png"), false, false);
    QCOMPARE(tags.at(QStringLiteral("Orientation")), QStringLiteral("Horizontal (normal)"));
}

// Three refusals, an unknown format, an empty image and a missing folder, must each return false
// and leave the listing as it was, the existing keep.png untouched.
void tst_image_save::failed_save_leaves_the_target_alone()
{
    QFile target(file("keep.png"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("existing photo");
    target.close();
    QVERIFY(!gradient(4, 4).save(file("keep.png"), QStringLiteral("NO-SUCH-FORMAT"), 90, 0, false, false, true));
    QCOMPARE(contents(file("keep.png")), QByteArray("existing photo"));
    QCOMPARE(listing(), QStringList{"keep.png"});

    QVERIFY(!bgra_image(0, 0, false).save(file("empty.png"), QString(), 90, 0, false, false, true));
    QVERIFY(!gradient(4, 4).save(file("missing-folder/x.png"), QString(), 90, 0, false, false, true));
    QCOMPARE(listing(), QStringList{"keep.png"});
}

// With quality -1 and no metadata asked for, the PNG carries no Orientation tag; the FreeImage
// save after it, with 2 as its fourth argument, must still write a readable 7 × 3 PNG.
void tst_image_save::save_without_metadata_sends_nothing()
{
    cross_image image{image_crossbreed(QImage(6, 3, QImage::Format_ARGB32))};
    image.fill(0xff102030u);
    QVERIFY(image.save(file("plain.png"), QString(), -1, 0, true, false, true));
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file("plain.png"), false, false);
    QVERIFY(!tags.count(QStringLiteral("Orientation")));
    QCOMPARE(QImage(file("plain.png")).pixel(5, 2), QRgb(0xff102030u));

    free_image bitmap{image_freeimage(7, 3)};
    QVERIFY(bitmap.save(file("bitmap.png"), QStringLiteral("PNG"), 0, 2, false, false, false));
    QCOMPARE(QImage(file("bitmap.png")).size(), QSize(7, 3));
}

void tst_image_save::metadata_cut_short_leaves_the_image_whole_data()
{
    QTest::addColumn<int>("existing");
    QTest::newRow("new file") << 0;
    QTest::newRow("replaced file") << 1;
    QTest::newRow("hard-linked file, rewritten in place") << 2;
}

// ExifTool stopped while it wrote the saved file back: the image is saved
// whole, without its metadata, and nothing is left beside it.
void tst_image_save::metadata_cut_short_leaves_the_image_whole()
{
    QFETCH(int, existing);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    const QString link = folder.filePath(QStringLiteral("link.png"));
    // Rows 1 and 2 start from an existing grey photo, and row 2 also hard-links it as link.png.
    if (existing > 0) {
        QImage old(40, 30, QImage::Format_ARGB32);
        old.fill(0xff808080u);
        QVERIFY(old.save(path));
    }
    if (existing > 1)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    // Each pixel differs (red from x, green from y, blue from both), so a file cut short or mixed
    // with the old grey would not compare equal.
    QImage pixels(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, qRgba(x * 6, y * 8, x + y, 255));
    cross_image image{image_crossbreed(pixels)};
    {
        // The fake ExifTool is in place only for this scope, so it affects just this one save,
        // which must still report success.
        const fake_exiftool_scope stopped("damage", 0, 1000);
        QVERIFY(image.save(path, QString(), -1, 0, false, false, false));
    }
    const QImage saved(path);
    QVERIFY2(!saved.isNull(), "the saved file is no image");
    // Converted to ARGB32 first, since the PNG may read back in another QImage format with the
    // same pixels.
    QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32), pixels);
    // The link must show the same bytes as the photo, so the new image went into the shared file
    // and not into a new one under photo.png.
    if (existing > 1)
        QCOMPARE(contents(link), contents(path));
    QStringList expected{QStringLiteral("photo.png")};
    if (existing > 1)
        expected << QStringLiteral("link.png");
    expected.sort();
    // AllEntries with Hidden catches any leftover, file or folder, that the stopped ExifTool or
    // the save could leave.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

// Each of the 256 grey values appears once: value i sits at (i % 16, i / 16).
void tst_image_save::grey_image_is_an_indexed_grey_png()
{
    grey_image grey(16, 16, false);
    for (int i = 0; i < 256; ++i)
        set_pixel_bytes(grey, i % 16, i / 16, {static_cast<unsigned char>(i)});
    QVERIFY(grey.save(file("grey.png"), QStringLiteral("PNG"), -1, 0, false, false, true));
    const QImage read(file("grey.png"));
    // Qt's PNG writer stores an all-grey colour table as an 8-bit grey PNG.
    QVERIFY(read.format() == QImage::Format_Indexed8 || read.format() == QImage::Format_Grayscale8);
    // Steps of 17 walk the diagonal: i = 17 is (1, 1), i = 34 is (2, 2), up to 255 at (15, 15).
    for (int i = 0; i < 256; i += 17)
        QCOMPARE(read.pixel(i % 16, i / 16), qRgb(i, i, i));

    // The storage's own writer, with the format taken from the file name.
    const ost::image_simple<1, unsigned char>& storage = grey;
    // Called through the image_simple base, with no format given, so the format must come from the
    // file name's suffix.
    QVERIFY(storage.save_qimage(file("storage.png"), QString(), -1));
    QCOMPARE(QImage(file("storage.png")).pixel(15, 15), qRgb(255, 255, 255));
    QVERIFY(!storage.save_qimage(file("missing-folder/storage.png"), QString(), -1));
}

// The in-memory PNG must be owned, non-empty and decode to the stored 32-bit pixel; a 3 × 3
// grey_image constructed with true must give an empty result.
void tst_image_save::encode_png_gives_true_colours()
{
    const bgra_image image = gradient(9, 4);
    const ost::array<char> encoded = image.encode_png();
    QVERIFY(encoded.owned && encoded.size > 0);
    const QImage decoded = QImage::fromData(reinterpret_cast<const uchar*>(encoded.data), int(encoded.size));
    QCOMPARE(decoded.pixel(7, 3), QRgb(load_u32_of(image, 7, 3)));
    QVERIFY(grey_image(3, 3, true).encode_png().empty());
}

// Red comes from byte 2 and green from byte 1 of each BGRA pixel.
void tst_image_save::unpack_rg_splits_channels()
{
    const bgra_image image = gradient(4, 2);
    grey_image red, green;
    image.unpack_rg(red, green);
    QCOMPARE(red.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            QCOMPARE(pixel_bytes(red, x, y)[0], pixel_bytes(image, x, y)[2]);
            QCOMPARE(pixel_bytes(green, x, y)[0], pixel_bytes(image, x, y)[1]);
        }

    // 8-bit bitmap with padded rows: red is the grey, green is 0.
    free_image grey{image_freeimage(5, 3, 0)};
    // The 5-pixel rows of an 8-bit FreeImage bitmap are padded, so reading must follow the row
    // pitch; the green output, passed in as 1 × 1, must come back 5 × 3 and all zero.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            set_pixel_bytes(grey, x, y, {static_cast<unsigned char>(10 * x + y)});
    grey_image grey_red(5, 3, true), grey_green(1, 1, false);
    grey.unpack_rg(grey_red, grey_green);
    // Pixel (4, 2) was set to 10 × 4 + 2 = 42.
    QCOMPARE(pixel_bytes(grey_red, 4, 2)[0], static_cast<unsigned char>(42));
    QCOMPARE(grey_green.size(), QSize(5, 3));
    for (const auto& pixel : all_pixels(grey_green))
        QCOMPARE(int(pixel[0]), 0);

    // A 24-bit bitmap is read through its 32-bit conversion, never past its rows.
    free_image rgb{image_freeimage(3, 3, ost::pixel_argb(0xff336699u))};
    rgb.convert_to(3);
    QCOMPARE(rgb.bytes_per_pixel(), 3);
    grey_image rgb_red, rgb_green;
    rgb.unpack_rg(rgb_red, rgb_green);
    // ARGB 0xff336699 has red 0x33 and green 0x66, which the 24-bit bitmap must still yield.
    QCOMPARE(int(pixel_bytes(rgb_red, 2, 2)[0]), 0x33);
    QCOMPARE(int(pixel_bytes(rgb_green, 2, 2)[0]), 0x66);

    // Fewer than 8 bits per pixel: the outputs stay as they are.
    free_image bits{image_freeimage(8, 8, 200)};
    // FreeImage_Threshold of an all-200 image at 128 makes a new 1-bit bitmap; the old one is
    // unloaded and the new one put in its place, so bits owns it from here.
    FIBITMAP* one_bit = FreeImage_Threshold(bits.bitmap, 128);
    QVERIFY(one_bit);
    FreeImage_Unload(bits.bitmap);
    bits.bitmap = one_bit;
    // Outputs start 2 × 2; with fewer than 8 bits per pixel unpack_rg must leave them at that
    // size.
    grey_image untouched_red(2, 2, true), untouched_green(2, 2, true);
    bits.unpack_rg(untouched_red, untouched_green);
    QCOMPARE(untouched_red.size(), QSize(2, 2));
    QCOMPARE(untouched_green.size(), QSize(2, 2));
}

void tst_image_save::short_write_leaves_the_target_untouched_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("name");
    QTest::newRow("Qt TIFF") << QStringLiteral("qt") << QStringLiteral("photo.tif");
    QTest::newRow("Qt PNG") << QStringLiteral("qt") << QStringLiteral("photo.png");
    QTest::newRow("FreeImage TIFF") << QStringLiteral("freeimage") << QStringLiteral("photo.tif");
    QTest::newRow("FreeImage PNG") << QStringLiteral("freeimage") << QStringLiteral("photo.png");
    QTest::newRow("fast PNG encoder") << QStringLiteral("png codec") << QStringLiteral("photo.png");
}

void tst_image_save::short_write_leaves_the_target_untouched()
{
    QFETCH(QString, writer);
    QFETCH(QString, name);
    // 300 KiB of a byte pattern, larger than any of the new encodings, so any mixing of old and
    // new bytes would change the contents.
    QByteArray old_photo(300 * 1024, '\0');
    for (int i = 0; i < old_photo.size(); ++i)
        old_photo[i] = char(i * 31 + i / 7);
    write_bytes(file(name), old_photo);
    // Image plugins and FreeImage are loaded before the fork.
    QVERIFY(QImageWriter::supportedImageFormats().contains("tiff"));
    const bgra_image qt_image = noise(160, 120);
    const free_image bitmap = free_noise(160, 120);

    // The qt rows save the Qt-backed image; the others save the FreeImage bitmap, with 2 as the
    // fourth argument only for the PNG codec row.
    const std::function<bool()> save = [&] {
        if (writer == QLatin1String("qt"))
            return qt_image.save(file(name), QString(), -1, 0, false, false, true);
        return bitmap.save(file(name), QString(), 90, writer == QLatin1String("png codec") ? 2 : 0, false, false, true);
    };
    // 40 KB fit, the image needs about 75 KB.
    QCOMPARE(save_in_child(save, 40 * 1024), 0);
    // After the cut-short write the old bytes must be intact and no temporary left beside the
    // photo.
    QCOMPARE(contents(file(name)), old_photo);
    QCOMPARE(listing(), QStringList{name});

    // Without the limit the same save works.
    QCOMPARE(save_in_child(save, 0), 1);
    QCOMPARE(QImage(file(name)).size(), QSize(160, 120));
}

void tst_image_save::save_through_a_link_writes_the_linked_file()
{
    // card/photo.png is the real file and link.png a relative symlink to it from the folder above.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("card")));
    write_bytes(file("card/photo.png"), "old photo");
    QCOMPARE(::symlink("card/photo.png", QFile::encodeName(file("link.png")).constData()), 0);

    // Saving through the link must write the linked file, keep link.png a link to it and leave
    // nothing else in card.
    QVERIFY(gradient(6, 4).save(file("link.png"), QString(), 90, 0, false, false, true));
    QCOMPARE(QFile::symLinkTarget(file("link.png")), file("card/photo.png"));
    QCOMPARE(QImage(file("card/photo.png")).size(), QSize(6, 4));
    QCOMPARE(QDir(file("card")).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});

    // A link to nothing is not followed out of the folder.
    QCOMPARE(::symlink("card/gone.png", QFile::encodeName(file("dangling.png")).constData()), 0);
    // dangling.png names a file that does not exist; the save must be refused and must not create
    // card/gone.png.
    QVERIFY(!gradient(6, 4).save(file("dangling.png"), QString(), 90, 0, false, false, true));
    QVERIFY(!QFileInfo::exists(file("card/gone.png")));
    QCOMPARE(QDir(file("card")).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});
    QFile::remove(file("link.png"));
    QFile::remove(file("dangling.png"));
    QDir(file("card")).removeRecursively();
}

void tst_image_save::longest_file_name_can_be_saved()
{
    // 251 letters and .png make 255 bytes, the longest single name Linux allows, so no helper file
    // can be named by appending anything to it.
    const QString name = QString(251, QLatin1Char('x')) + QStringLiteral(".png");
    QCOMPARE(QFile::encodeName(name).size(), 255);
    // Saved first without metadata and then with it, then rewritten in place through a hard link;
    // each step must work with a name that cannot grow.
    QVERIFY(gradient(5, 5).save(file(name), QString(), 90, 0, false, false, true));
    QVERIFY(gradient(7, 5).save(file(name), QString(), 90, 0, false, true, false));
    QCOMPARE(QImage(file(name)).size(), QSize(7, 5));
    // ExifTool's own file beside the temporary needs room in its name too.
    const ost::exif_tag_map tags = ost::exiftool::read_tags(file(name), false, false);
    const auto orientation = tags.find(QStringLiteral("Orientation"));
    QVERIFY(orientation != tags.end());
    QCOMPARE(orientation->second, QStringLiteral("Horizontal (normal)"));
    QCOMPARE(listing(), QStringList{name});
    // Rewritten in place, with a copy whose name must fit too.
    QCOMPARE(::link(QFile::encodeName(file(name)).constData(), QFile::encodeName(file("link.png")).constData()), 0);
    QVERIFY(gradient(8, 5).save(file(name), QString(), 90, 0, false, false, true));
    QCOMPARE(QImage(file("link.png")).size(), QSize(8, 5));
    // The copy made for the in-place rewrite must be gone afterwards; only the link and the photo
    // remain.
    QCOMPARE(listing(), (QStringList{"link.png", name}));
}

void tst_image_save::saved_file_keeps_the_mode_bits_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
    QTest::newRow("0755") << 0755;
    // 0444 only under root: with no write bit the photo can be written only by a user that skips
    // permission checks, and anyone else's save is refused.
    if (::geteuid() == 0)
        QTest::newRow("0444 written by root") << 0444;
}

// The mode set before saving must survive both a plain save and one with metadata.
void tst_image_save::saved_file_keeps_the_mode_bits()
{
    QFETCH(int, mode);
    write_bytes(file("photo.png"), "old photo");
    QCOMPARE(::chmod(QFile::encodeName(file("photo.png")).constData(), mode_t(mode)), 0);
    QVERIFY(gradient(5, 5).save(file("photo.png"), QString(), 90, 0, false, false, true));
    QCOMPARE(int(mode_of(file("photo.png"))), mode);
    QVERIFY(gradient(5, 5).save(file("photo.png"), QString(), 90, 0, false, true, false));
    QCOMPARE(int(mode_of(file("photo.png"))), mode);
    QCOMPARE(QImage(file("photo.png")).size(), QSize(5, 5));
}

void tst_image_save::unwritable_target_is_refused()
{
    write_bytes(file("photo.png"), "read-only photo");
    QCOMPARE(::chmod(QFile::encodeName(file("photo.png")).constData(), 0444), 0);
    const bgra_image image = gradient(5, 5);
    const std::function<bool()> save = [&] {
        return image.save(file("photo.png"), QString(), 90, 0, false, false, true);
    };
    // Root may write any file, so the refusal is checked for nobody in a child, with the folder
    // opened to 0777; the folder then would let a new file replace the photo, yet the save must
    // honour the photo's own mode and refuse.
    if (::geteuid() == 0) {
        // An ordinary user in a folder everyone may write to.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const user ordinary{nobody, nobody, {}};
        QCOMPARE(save_in_child(save, 0, &ordinary), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    } else {
        QVERIFY(!save());
    }
    // Contents, mode and listing unchanged: no replacement file and no temporary.
    QCOMPARE(contents(file("photo.png")), QByteArray("read-only photo"));
    QCOMPARE(int(mode_of(file("photo.png"))), 0444);
    QCOMPARE(listing(), QStringList{"photo.png"});
}

void tst_image_save::photo_whose_acl_is_corrupt_is_refused_with_the_reason()
{
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const bgra_image image = gradient(6, 4);
    QString warnings;
    // The kernel answers the access check of a file whose ACL is corrupt on disk with EINVAL.
    QCOMPARE(save_in_child(
                 [&] {
                     // The child first makes faccessat and faccessat2 fail with EINVAL; the save
                     // runs only if the filter is in place.
                     return fail_system_calls(__NR_faccessat, __NR_faccessat2, EINVAL) &&
                         image.save(path, QString(), -1, 0, false, false, true);
                 },
                 0, nullptr, &warnings),
             0);
    // The refused save leaves the old bytes and exactly one warning line naming the photo and the
    // EINVAL text.
    QCOMPARE(contents(path), QByteArray("old photo"));
    QCOMPARE(listing(), QStringList{"photo.png"});
    const QStringList lines = warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(path) && lines[0].contains(QString::fromLocal8Bit(std::strerror(EINVAL))),
             qPrintable(lines[0]));
}

void tst_image_save::another_users_photo_keeps_owner_group_and_mode_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saver_in_group");
    // Rows: another user's photo in the saver's group, one writable by all in a group the saver
    // lacks, and two of the saver's own, in a group it has and in one it has left.
    QTest::newRow("group-shared photo of another user") << uint(photo_owner) << uint(shared_group) << 0660 << true;
    QTest::newRow("another user's photo everyone may write") << uint(photo_owner) << uint(other_group) << 0666 << false;
    QTest::newRow("own photo in a shared group") << uint(nobody) << uint(shared_group) << 0660 << true;
    QTest::newRow("own photo in a group the saver has left") << uint(nobody) << uint(shared_group) << 0664 << false;
}

void tst_image_save::another_users_photo_keeps_owner_group_and_mode()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    QFETCH(bool, saver_in_group);
    // chown to other owners and switching the saver's ids need root.
    if (::geteuid() != 0)
        QSKIP("saving as another user needs a root test run (files of other owners, setuid in a child)");
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    QCOMPARE(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    // The folder is opened to 0777, so nobody could also make new files beside the photo.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const bgra_image image = gradient(5, 5);
    const user saver{nobody, nobody, saver_in_group ? std::vector<gid_t>{shared_group} : std::vector<gid_t>{}};
    // Must succeed as nobody, and afterwards the photo keeps its owner, group and mode, which a
    // file newly made by nobody would not have, and stays readable by its owner through the
    // owner's own group.
    QCOMPARE(save_in_child([&] { return image.save(path, QString(), 90, 0, false, false, true); }, 0, &saver), 1);

    const struct stat info = stat_of(path);
    QCOMPARE(uint(info.st_uid), owner);
    QCOMPARE(uint(info.st_gid), group);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(listing(), QStringList{"photo.png"});
    const QByteArray saved = contents(path);
    QCOMPARE(QImage::fromData(saved).size(), QSize(5, 5));
    QVERIFY(readable_by(path, user{uid_t(owner), gid_t(group), {}}, saved));
}

// With a second hard link, both saves must write into the same inode: the link count stays 2 and
// copy.png shows each new image.
void tst_image_save::hard_linked_photo_keeps_its_links()
{
    const QString path = file("photo.png");
    const QString other_name = file("copy.png");
    write_bytes(path, "old photo");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other_name).constData()), 0);
    const struct stat before = stat_of(path);

    QVERIFY(gradient(6, 4).save(path, QString(), 90, 0, false, false, true));
    QCOMPARE(QImage(other_name).size(), QSize(6, 4));
    QCOMPARE(contents(other_name), contents(path));
    // With metadata, which ExifTool writes into a file of its own first.
    QVERIFY(gradient(7, 4).save(path, QString(), 90, 0, false, true, false));
    QCOMPARE(QImage(other_name).size(), QSize(7, 4));
    const ost::exif_tag_map tags = ost::exiftool::read_tags(other_name, false, false);
    QCOMPARE(tags.at(QStringLiteral("Orientation")), QStringLiteral("Horizontal (normal)"));

    const struct stat after = stat_of(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(int(after.st_nlink), 2);
    QCOMPARE(listing(), (QStringList{"copy.png", "photo.png"}));
}

void tst_image_save::failed_rewrite_keeps_the_old_photo_data()
{
    QTest::addColumn<bool>("small_disk");
    QTest::addColumn<int>("old_size");
    // The new photo fits; a copy of the old one does not.
    QTest::newRow("no room for the backup copy") << false << 300 * 1024;
    // The new photo and a copy of the old one fit, the photo grown to its new size does not.
    QTest::newRow("disk full while the photo is rewritten") << true << 8 * 1024;
}

void tst_image_save::failed_rewrite_keeps_the_old_photo()
{
    QFETCH(bool, small_disk);
    QFETCH(int, old_size);
    QByteArray old_photo(old_size, '\0');
    for (int i = 0; i < old_photo.size(); ++i)
        old_photo[i] = char(i * 31 + i / 7);
    QVERIFY(QImageWriter::supportedImageFormats().contains("png"));
    const bgra_image image = noise(160, 120);
    // A first save measures the new PNG; the bounds keep both rows' space arithmetic valid.
    QVERIFY(image.save(file("size.png"), QString(), -1, 0, false, false, true));
    const qint64 new_size = QFileInfo(file("size.png")).size();
    QVERIFY(new_size > 64 * 1024 && new_size < 150 * 1024);
    const qint64 page = 4096;
    const qint64 new_pages = (new_size + page - 1) / page;
    const qint64 old_pages = (old_size + page - 1) / page;
    // tmpfs size in 4 KiB pages: the new photo once, the old one twice, and half the photo's
    // growth. For a 25-page new photo and the 2-page old one that is 25 + 2 × 2 + 23 / 2 = 25 + 4
    // + 11 = 40 pages.
    const qint64 disk_pages = new_pages + 2 * old_pages + (new_pages - old_pages) / 2;

    const QString disk = file("disk");
    const QString out = file("out");
    QVERIFY(QDir().mkpath(disk));
    QVERIFY(QDir().mkpath(out));
    const QString path = disk + QStringLiteral("/photo.png");
    const QString other_name = disk + QStringLiteral("/copy.png");
    // Runs in a child so the mount namespace, the tmpfs and the file size limit end with it and
    // never reach the test process.
    const int result = in_child([&] {
        if (small_disk) {
            const QByteArray options = "size=" + QByteArray::number(disk_pages * page) + ",mode=0700";
            // A new mount namespace, / made recursively private so the mount does not spread back,
            // then a tmpfs of disk_pages pages over the disk folder; any failure gives 77, turned
            // into a skip.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, options.constData()) != 0)
                return 77;
        }
        QFile old_file(path);
        // The old photo is written and hard-linked as copy.png, so the save must rewrite the
        // shared file rather than replace it.
        if (!old_file.open(QIODevice::WriteOnly) || old_file.write(old_photo) != old_photo.size() ||
            !old_file.flush() || ::link(QFile::encodeName(path).constData(), QFile::encodeName(other_name).constData()))
            return 5;
        old_file.close();
        // Without the small disk, files may grow to 150 KiB: room for the new photo but not for a
        // copy of the 300 KiB old one.
        if (!small_disk && !limit_file_size(150 * 1024))
            return 3;
        const int saved = image.save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
        // The limit is lifted again before the results are copied out, so those copies are not cut
        // short.
        if (!small_disk && !limit_file_size(RLIM_INFINITY))
            return 3;
        // What the save left, copied out of a disk that ends with this process.
        for (const QString& name : QDir(disk).entryList(QDir::Files | QDir::Hidden))
            if (!QFile::copy(disk + QLatin1Char('/') + name, out + QLatin1Char('/') + name))
                return 6;
        return saved;
    });
    if (result == 77)
        QSKIP("a small tmpfs cannot be mounted here (needs root and mount rights in a new mount namespace)");
    // The save must be refused and both names must still hold the old bytes, with no other file
    // left on the disk.
    QCOMPARE(result, 0);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.png", "photo.png"}));
    QCOMPARE(contents(out + QStringLiteral("/photo.png")), old_photo);
    QCOMPARE(contents(out + QStringLiteral("/copy.png")), old_photo);
}

// The photo is writable (0666) but its folder is not (0555), so no file can be made beside it.
void tst_image_save::folder_without_room_for_a_temporary_is_refused_with_a_warning()
{
    const QString folder = file("locked");
    const QString path = folder + QStringLiteral("/photo.png");
    QVERIFY(QDir().mkpath(folder));
    write_bytes(path, "writable photo");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const bgra_image image = gradient(5, 5);
    const std::function<bool()> save = [&] { return image.save(path, QString(), 90, 0, false, false, true); };
    QString warnings;
    // As root the save runs as nobody, since root would be let into the folder anyway.
    if (::geteuid() == 0) {
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const user ordinary{nobody, nobody, {}};
        QCOMPARE(save_in_child(save, 0, &ordinary, &warnings), 0);
    } else {
        QCOMPARE(save_in_child(save, 0, nullptr, &warnings), 0);
    }
    // The folder is made writable again before the checks, so cleanup can still remove the photo
    // if a later check fails.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QCOMPARE(contents(path), QByteArray("writable photo"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});
    // One line that names the file, the folder and why.
    const QStringList lines = warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // The line must contain the folder followed by a space, so the folder is named on its own and
    // not only inside the photo's path.
    QVERIFY2(lines[0].contains(path) && lines[0].contains(folder + QStringLiteral(" ")) &&
                 lines[0].contains(QString::fromLocal8Bit(std::strerror(EACCES))),
             qPrintable(lines[0]));
}

void tst_image_save::killed_rewrite_leaves_the_old_photo_under_a_named_copy_data()
{
    QTest::addColumn<bool>("another_owner");
    QTest::newRow("hard-linked photo") << false;
    if (::geteuid() == 0)
        QTest::newRow("another user's photo") << true;
}

void tst_image_save::killed_rewrite_leaves_the_old_photo_under_a_named_copy()
{
    QFETCH(bool, another_owner);
    const QString path = file("photo.png");
    const bgra_image old_image = gradient(40, 30);
    QVERIFY(old_image.save(path, QString(), -1, 0, false, false, true));
    const QByteArray old_photo = contents(path);
    // The new photo is larger than the rewrite's first block (1 MiB).
    const bgra_image image = noise(640, 480);
    QVERIFY(image.save(file("new.png"), QString(), -1, 0, false, false, true));
    const QByteArray new_photo = contents(file("new.png"));
    QVERIFY(QFile::remove(file("new.png")));
    const int block = 1 << 20;
    QVERIFY(new_photo.size() > block);

    // When another user owns the photo, nobody saves it as a member of shared_group through its
    // 0660 group rights; otherwise a hard link to copy.png makes the save rewrite in place.
    const user saver{nobody, nobody, {shared_group}};
    if (another_owner) {
        QCOMPARE(::chown(QFile::encodeName(path).constData(), photo_owner, shared_group), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    } else {
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(file("copy.png")).constData()), 0);
    }
    QString warnings;
    const int result = save_in_child(
        [&] {
            // The rewrite hook kills the child, leaving the photo partly rewritten; -1 is what
            // save_in_child gives for a child that died instead of returning.
            ost::detail::set_rewrite_hook([] { ::raise(SIGKILL); });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0, another_owner ? &saver : nullptr, &warnings);
    QCOMPARE(result, -1);

    // The photo is what the kill left: the first block of the new bytes.
    QCOMPARE(contents(path).left(block), new_photo.left(block));
    // The copy's name is the photo's name with .backup added.
    const QString copy = path + QStringLiteral(".backup");
    QVERIFY2(listing().contains(QStringLiteral("photo.png.backup")), qPrintable(listing().join(QLatin1Char(' '))));
    QCOMPARE(contents(copy), old_photo);
    const QImage recovered(copy);
    QCOMPARE(recovered.size(), QSize(40, 30));
    // The copy must hold the old PNG byte for byte and still decode to the old 40 × 30 image.
    QCOMPARE(recovered.pixel(7, 3), QRgb(load_u32_of(old_image, 7, 3)));
    // Said before the first byte was written.
    QVERIFY2(warnings.contains(copy), qPrintable(warnings));
}

// A file already under photo.png.backup is treated as a killed save's copy: it must be kept and
// announced, while this save uses photo.png.backup-1 and removes it after succeeding.
void tst_image_save::leftover_copy_is_announced_and_kept()
{
    const QString path = file("photo.png");
    const QString leftover = file("photo.png.backup");
    write_bytes(path, "old photo");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(file("copy.png")).constData()), 0);
    write_bytes(leftover, "the copy a killed save left");
    const bgra_image image = gradient(6, 4);
    QString warnings;
    QCOMPARE(
        save_in_child([&] { return image.save(path, QString(), -1, 0, false, false, true); }, 0, nullptr, &warnings),
        1);

    QCOMPARE(QImage(file("copy.png")).size(), QSize(6, 4));
    QCOMPARE(contents(leftover), QByteArray("the copy a killed save left"));
    // This save's own copy took another name and is gone.
    QCOMPARE(listing(), (QStringList{"copy.png", "photo.png", "photo.png.backup"}));
    const QStringList lines = warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // The path escaped for the regular expression and not followed by '-', so a line that names
    // only photo.png.backup-1 does not count as naming the leftover.
    const QRegularExpression names_leftover(QRegularExpression::escape(leftover) + QStringLiteral("(?!-)"));
    QVERIFY2(lines[0].contains(names_leftover) && lines[0].contains(file("photo.png.backup-1")), qPrintable(lines[0]));
}

void tst_image_save::other_programs_files_beside_the_photo_stay_data()
{
    QTest::addColumn<bool>("linked"); // else the photo is replaced, not rewritten
    QTest::addColumn<QString>("name");
    QTest::newRow("an empty .backup written after the save of a single-link photo")
        << false << QStringLiteral("photo.png.backup");
    QTest::newRow("an empty .backup written after the save of a hard-linked photo")
        << true << QStringLiteral("photo.png.backup");
    QTest::newRow("an empty .backup-1 written after the save of a hard-linked photo")
        << true << QStringLiteral("photo.png.backup-1");
    QTest::newRow("_original made during the save of a hard-linked photo")
        << true << QStringLiteral("photo.png_original");
}

void tst_image_save::other_programs_files_beside_the_photo_stay()
{
    QFETCH(bool, linked);
    QFETCH(QString, name);
    const QString path = file("photo.png");
    const QString other = file(name);
    write_bytes(path, "old photo");
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(file("link.png")).constData()), 0);
    // The _original row has no file before the save; the hook writes it once the copy is made.
    const bool during = name.endsWith(QLatin1String("_original"));
    // Another program made it empty and writes it later ("exec 3>photo.png.backup").
    const int writer =
        during ? -1 : ::open(QFile::encodeName(other).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(during || writer >= 0);
    const bgra_image image = gradient(6, 4);
    QString warnings;
    QCOMPARE(save_in_child(
                 [&] {
                     if (during) {
                         // The hook runs inside the save, so the user's ExifTool backup appears
                         // while the save is under way.
                         ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
                             if (step == ost::detail::rewrite_step::copy_made)
                                 write_bytes(other, "the user's ExifTool backup");
                         });
                     }
                     return image.save(path, QString(), -1, 0, false, false, true);
                 },
                 0, nullptr, &warnings),
             1);
    const QByteArray precious("precious\n");
    // The other file was made empty with O_EXCL before the save and kept open: bytes written
    // through this descriptor land in the file it was opened on, so the contents check below fails
    // if the save replaced or removed that name.
    if (writer >= 0) {
        QCOMPARE(::write(writer, precious.constData(), std::size_t(precious.size())), ssize_t(precious.size()));
        QCOMPARE(::close(writer), 0);
    }
    QCOMPARE(QImage(path).size(), QSize(6, 4));
    QCOMPARE(contents(other), during ? QByteArray("the user's ExifTool backup") : precious);
    QStringList expected{"photo.png", name};
    if (linked)
        expected << QStringLiteral("link.png");
    expected.sort();
    QCOMPARE(listing(), expected);
    // The empty file in the copy's way is named as what it is.
    if (linked && name.endsWith(QLatin1String(".backup"))) {
        QVERIFY2(warnings.contains(QStringLiteral("passed over %1, an empty file and no copy of %2").arg(other, path)),
                 qPrintable(warnings));
        QVERIFY2(!warnings.contains(QLatin1String("already there and kept")), qPrintable(warnings));
    }
}

// moved_at is the step at which another program's file is renamed onto the copy's name; then says
// what fails after that move.
void tst_image_save::file_moved_onto_the_copys_name_stays_data()
{
    using step = ost::detail::rewrite_step;
    QTest::addColumn<int>("moved_at");
    QTest::addColumn<QString>("then"); // "nothing", "no folder sync" or "photo write fails"
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("cause"); // in the refusal
    QTest::newRow("moved there once the photo is rewritten")
        << int(step::photo_synced) << QStringLiteral("nothing") << true << QString();
    QTest::newRow("moved there before the photo is touched, the folder cannot be synced")
        << int(step::copy_named) << QStringLiteral("no folder sync") << false
        << QString::fromLocal8Bit(std::strerror(EIO));
    QTest::newRow("moved there while the photo is rewritten, its write fails and the old bytes go back")
        << int(step::photo_written) << QStringLiteral("photo write fails") << false
        << QString::fromLocal8Bit(std::strerror(EFBIG));
}

void tst_image_save::file_moved_onto_the_copys_name_stays()
{
    QFETCH(int, moved_at);
    QFETCH(QString, then);
    QFETCH(bool, saved);
    QFETCH(QString, cause);
    const QString path = file("photo.png");
    const QString copy = path + QStringLiteral(".backup");
    const QString other = file("other.txt");
    write_bytes(path, "old photo");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(file("link.png")).constData()), 0);
    write_bytes(other, "another program's file");
    // Larger than the rewrite's first block (1 MiB), after which its write can be made to fail.
    const bgra_image image = noise(800, 600);
    QString warnings;
    const int result = save_in_child(
        [&] {
            // moved makes the rename happen once, at the first hook call for the chosen step.
            bool moved = false;
            ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
                if (moved || int(step) != moved_at)
                    return;
                moved = true;
                // Failures here end the child with 5, 6 or 3, codes apart from a save's 0 or 1.
                if (std::rename(QFile::encodeName(other).constData(), QFile::encodeName(copy).constData()) != 0)
                    ::_exit(5);
                // The fsync filter makes any later sync fail with EIO; the 1 MiB file size limit
                // makes the photo's write past its first block fail with EFBIG.
                if (then == QLatin1String("no folder sync") && !fail_system_calls(__NR_fsync, __NR_fdatasync, EIO))
                    ::_exit(6);
                if (then == QLatin1String("photo write fails") && !limit_file_size(1 << 20))
                    ::_exit(3);
            });
            return image.save(path, QString(), 100, 0, false, false, true);
        },
        0, nullptr, &warnings);
    QCOMPARE(result, saved ? 1 : 0);

    // Whatever happened, the other program's file under the copy's name must be untouched, the
    // link must match the photo, and exactly one warning must say the name now holds another file
    // that is left alone.
    QCOMPARE(contents(copy), QByteArray("another program's file"));
    if (saved)
        QCOMPARE(QImage(path).size(), QSize(800, 600));
    else
        QCOMPARE(contents(path), QByteArray("old photo"));
    QCOMPARE(contents(file("link.png")), contents(path));
    QCOMPARE(listing(), (QStringList{"link.png", "photo.png", "photo.png.backup"}));
    const QStringList said = warnings.split(QLatin1Char('\n')).filter(copy + QStringLiteral(" now holds another file"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(QLatin1String("left alone")), qPrintable(said[0]));
    // A refusal is one line naming the photo followed by a space and saying cannot, with the row's
    // cause in it.
    if (!saved) {
        const QStringList refused =
            warnings.split(QLatin1Char('\n')).filter(path + QLatin1Char(' ')).filter(QStringLiteral("cannot "));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(cause), qPrintable(refused[0]));
    }
}

// Kills the save at its first step, then its second, and so on until a save gets through, checking
// after each kill what is visible and that the next save tidies up.
void tst_image_save::kill_at_any_step_leaves_only_whole_visible_copies()
{
    const QString path = file("photo.png");
    const QString link = file("link.png");
    // Several MB (noise, stored uncompressed), so that copying the old photo
    // takes several blocks, and the new one two.
    const bgra_image old_image = noise(1200, 1000);
    QVERIFY(old_image.save(path, QString(), 100, 0, false, false, true));
    const QByteArray old_photo = contents(path);
    const bgra_image image = noise(800, 600);
    // The photo is saved twice to capture both encodings' exact bytes; each round rebuilds the
    // folder from them.
    QVERIFY(image.save(path, QString(), 100, 0, false, false, true));
    const QByteArray new_photo = contents(path);
    QVERIFY(old_photo.size() > 4 << 20 && new_photo.size() > 1 << 20);
    const bgra_image next_image = gradient(6, 4);
    // Hidden names beginning with .photo.png, the names the test treats as this photo's unfinished
    // leftovers.
    const auto hidden_copies = [&] { return listing().filter(QRegularExpression(QStringLiteral("^\\.photo\\.png"))); };

    int kills = 0;
    int left_unfinished = 0;
    int left_photo_half_written = 0;
    // kill_at counts hook calls, not kinds of step, so a step that repeats, such as each written
    // block, is killed at each time in turn.
    for (int kill_at = 1;; ++kill_at) {
        for (const QString& name : listing())
            QVERIFY(QFile::remove(file(name)));
        write_bytes(path, old_photo);
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        const int result = save_in_child(
            [&] {
                int steps = 0;
                ost::detail::set_rewrite_step_hook([&steps, kill_at](ost::detail::rewrite_step) {
                    if (++steps == kill_at)
                        ::raise(SIGKILL);
                });
                return image.save(path, QString(), 100, 0, false, false, true);
            },
            0);
        // A save that returns 1 took fewer steps than kill_at: every step has been tried.
        if (result == 1)
            break; // past the last step
        QCOMPARE(result, -1);
        ++kills;

        const QByteArray photo = contents(path);
        bool old_kept_visible = false;
        // Any visible file other than the photo and its link must be a whole copy of the old
        // photo; one such copy also covers a photo that is neither old nor new.
        for (const QString& name : listing()) {
            if (name.startsWith(QLatin1Char('.')) || name == QLatin1String("photo.png") ||
                name == QLatin1String("link.png"))
                continue;
            QVERIFY2(contents(file(name)) == old_photo,
                     qPrintable(QStringLiteral("kill %1 left %2 not whole").arg(kill_at).arg(name)));
            old_kept_visible = true;
        }
        QVERIFY2(photo == old_photo || photo == new_photo || old_kept_visible,
                 qPrintable(QStringLiteral("kill %1 left neither photo").arg(kill_at)));
        if (photo != old_photo && photo != new_photo)
            ++left_photo_half_written;

        // The next save removes what the kill left unfinished and keeps the visible copies.
        const QStringList unfinished = hidden_copies();
        if (!unfinished.isEmpty())
            ++left_unfinished;
        const QStringList visible_before = listing();
        QString warnings;
        // The next save, of a different small image, must succeed through the link, remove every
        // hidden leftover without calling it kept, and leave the visible .backup copies whole.
        QCOMPARE(save_in_child([&] { return next_image.save(path, QString(), -1, 0, false, false, true); }, 0, nullptr,
                               &warnings),
                 1);
        QCOMPARE(QImage(link).size(), QSize(6, 4));
        QVERIFY2(hidden_copies().isEmpty(), qPrintable(listing().join(QLatin1Char(' '))));
        for (const QString& name : unfinished) {
            for (const QString& line : warnings.split(QLatin1Char('\n')))
                QVERIFY2(!(line.contains(name) && line.contains(QLatin1String("kept"))), qPrintable(line));
        }
        for (const QString& name : visible_before) {
            if (!name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".backup")))
                QCOMPARE(contents(file(name)), old_photo);
        }
    }
    // Kills before the copy was named, and kills while the photo was written.
    QVERIFY2(kills > 10, qPrintable(QString::number(kills)));
    QVERIFY(left_unfinished > 0);
    QVERIFY(left_photo_half_written > 0);
}

// Only a stopped save's own unfinished copy of this photo may be removed; look-alike names that
// are links, folders, longer, of another photo or locked by a running save must stay.
void tst_image_save::only_unfinished_copies_of_the_photo_are_removed()
{
    const QString path = file("photo.png");
    const QString link = file("link.png");
    // 3 MiB of one letter, hard-linked, so the save makes a copy that a kill can leave unfinished.
    write_bytes(path, QByteArray(3 << 20, 'o'));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const bgra_image image = gradient(6, 4);
    // A kill while the copy is written leaves it unfinished under a hidden name.
    QCOMPARE(save_killed_at(image, path, ost::detail::rewrite_step::copy_written), -1);
    const QStringList copies = listing().filter(QRegularExpression(QStringLiteral("^\\.photo\\.png\\.unfinished-")));
    QCOMPARE(copies.size(), 1);
    const QString unfinished = copies[0];

    // Names of the same form (a letter at the end changed) that are not a
    // stopped save's copy of this photo.
    const auto changed = [](QString name, int from_end) {
        // The letter from_end places from the end becomes 'b' if it was 'a' and 'a' otherwise, so
        // the name always changes while its length and form stay.
        QCharRef letter = name[name.size() - from_end];
        letter = letter == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
        return name;
    };
    const QString same_form = changed(unfinished, 1);
    const QString other_form = changed(unfinished, 2);
    const QString third_form = changed(unfinished, 3);
    QVERIFY(QDir().mkpath(file("elsewhere")));
    write_bytes(file("elsewhere/target"), "a file a link names");
    // The last-letter variant is a symlink to a file elsewhere, the second-to-last a folder.
    QCOMPARE(::symlink("elsewhere/target", QFile::encodeName(file(same_form)).constData()), 0);
    QVERIFY(QDir().mkpath(file(other_form)));
    const QString longer = unfinished + QStringLiteral("x");
    write_bytes(file(longer), "longer name");
    QString other_photo = unfinished;
    other_photo.replace(QStringLiteral("photo.png"), QStringLiteral("photo.jpg"));
    write_bytes(file(other_photo), "another photo's copy");
    // One that a running save still writes: it holds a lock.
    write_bytes(file(third_form), "being written");
    // An exclusive flock held by the test process while the save runs in a child marks third_form
    // as in use.
    QFile running(file(third_form));
    QVERIFY(running.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(running.handle(), LOCK_EX), 0);

    QString warnings;
    QCOMPARE(
        save_in_child([&] { return image.save(path, QString(), -1, 0, false, false, true); }, 0, nullptr, &warnings),
        1);
    QCOMPARE(QImage(link).size(), QSize(6, 4));
    QVERIFY(!QFileInfo::exists(file(unfinished)));
    // The removed copy is named in exactly one warning line, and that line must not say kept.
    const QStringList naming = warnings.split(QLatin1Char('\n')).filter(file(unfinished));
    QCOMPARE(naming.size(), 1);
    QVERIFY2(!naming[0].contains(QLatin1String("kept")), qPrintable(naming[0]));
    QCOMPARE(QFile::symLinkTarget(file(same_form)), file("elsewhere/target"));
    QCOMPARE(contents(file("elsewhere/target")), QByteArray("a file a link names"));
    QVERIFY(QFileInfo(file(other_form)).isDir());
    QCOMPARE(contents(file(longer)), QByteArray("longer name"));
    QCOMPARE(contents(file(other_photo)), QByteArray("another photo's copy"));
    QCOMPARE(contents(file(third_form)), QByteArray("being written"));
    QFile::remove(file(same_form));
}

// Each row gives the photo's owner, group and mode, who saves and which ACL applies, then the
// owner, group and mode the copy left by a kill must have, and whether reader may read it.
void tst_image_save::killed_rewrite_leaves_a_copy_with_the_photos_rights_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("saver"); // "self", "group member" or "former group member"
    QTest::addColumn<QString>("acl"); // "none", "photo" (lets nobody read) or "folder" (hands that down)
    QTest::addColumn<uint>("copy_owner");
    QTest::addColumn<uint>("copy_group");
    QTest::addColumn<int>("copy_mode");
    QTest::addColumn<uint>("reader"); // nobody or a member of the photo's group; 0: none
    QTest::addColumn<bool>("readable");
    const uint self = ::geteuid();
    const uint own_group = ::getegid();
    QTest::newRow("own photo") << self << own_group << 0640 << QStringLiteral("self") << QStringLiteral("none") << self
                               << own_group << 0640 << 0u << false;
    // Set-ID and sticky bits are dropped from the copy: 07754 becomes 0754.
    QTest::newRow("own photo with set-ID and sticky bits")
        << self << own_group << 07754 << QStringLiteral("self") << QStringLiteral("none") << self << own_group << 0754
        << 0u << false;
    const uint member = 23014;
    // Root keeps the other owner and group on the copy, so a member of group 3000 may read it.
    QTest::newRow("another user's photo saved by root")
        << 2001u << 3000u << 0640 << QStringLiteral("self") << QStringLiteral("none") << 2001u << 3000u << 0640
        << member << true;
    // A group member cannot give the copy to photo_owner: it belongs to nobody, keeps shared_group
    // and 0660.
    QTest::newRow("another user's photo saved by a member of its group")
        << uint(photo_owner) << uint(shared_group) << 0660 << QStringLiteral("group member") << QStringLiteral("none")
        << uint(nobody) << uint(shared_group) << 0660 << member << true;
    // Its group cannot be given, so neither the group's nor others' rights go wider than both were.
    QTest::newRow("own photo of a group the saver has left")
        << uint(nobody) << uint(shared_group) << 0644 << QStringLiteral("former group member") << QStringLiteral("none")
        << uint(nobody) << uint(nobody) << 0644 << member << true;
    QTest::newRow("own photo of a group the saver has left, others may not read")
        << uint(nobody) << uint(shared_group) << 0640 << QStringLiteral("former group member") << QStringLiteral("none")
        << uint(nobody) << uint(nobody) << 0600 << member << false;
    // Owned by root at 0640, but the photo's ACL lets nobody read, and the copy must carry that.
    QTest::newRow("photo whose ACL lets another user read")
        << 0u << 0u << 0640 << QStringLiteral("self") << QStringLiteral("photo") << 0u << 0u << 0640 << uint(nobody)
        << true;
    // No ACL on the photo, while the folder's default ACL would give new files one that lets
    // nobody read: the copy must not pick it up.
    QTest::newRow("photo without ACL in a folder that hands one down")
        << 0u << 0u << 0640 << QStringLiteral("self") << QStringLiteral("folder") << 0u << 0u << 0640 << uint(nobody)
        << false;
}

void tst_image_save::killed_rewrite_leaves_a_copy_with_the_photos_rights()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(int, mode);
    QFETCH(QString, saver);
    QFETCH(QString, acl);
    QFETCH(uint, copy_owner);
    QFETCH(uint, copy_group);
    QFETCH(int, copy_mode);
    QFETCH(uint, reader);
    QFETCH(bool, readable);
    // Without root only the rows of the test's own photo, saved by itself and with no reader, can
    // run.
    if (::geteuid() != 0 && (owner != ::geteuid() || saver != QLatin1String("self") || reader != 0))
        QSKIP("other owners, other savers and readers need a root test run (chown, setuid in a child)");
    const QString folder = file("album");
    const QString path = folder + QStringLiteral("/photo.png");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // A default ACL on the folder is inherited by files made in it afterwards.
    if (acl == QLatin1String("folder")) {
        const QByteArray folder_acl = acl_granting_read(nobody, true);
        if (::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", folder_acl.constData(),
                       std::size_t(folder_acl.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses a default ACL: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
    }
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    const QByteArray old_photo = contents(path);
    const QByteArray encoded = QFile::encodeName(path);
    // The photo, made after the default ACL was set, inherited an access ACL; removing it leaves a
    // photo without one in a folder that still hands one down.
    if (acl == QLatin1String("folder"))
        QCOMPARE(::removexattr(encoded.constData(), "system.posix_acl_access"), 0);
    QCOMPARE(::link(encoded.constData(), QFile::encodeName(folder + QStringLiteral("/link.png")).constData()), 0);
    // chown before chmod, since chown clears set-ID bits of a regular file and the row's mode must
    // be the one left.
    QCOMPARE(::chown(encoded.constData(), owner, group), 0);
    QCOMPARE(::chmod(encoded.constData(), mode_t(mode)), 0);
    if (acl == QLatin1String("photo")) {
        const QByteArray photo_acl = acl_granting_read(nobody, false);
        if (::setxattr(encoded.constData(), "system.posix_acl_access", photo_acl.constData(),
                       std::size_t(photo_acl.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses ACLs: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Setting the ACL rewrites the group bits from its mask; with a read-only mask they stay 4, so
    // the mode is still the row's.
    QCOMPARE(int(mode_of(path)), mode);
    const user group_member{nobody, nobody, {shared_group}};
    const user former_member{nobody, nobody, {}};
    // nullptr runs the save as the test process itself.
    const user* as = saver == QLatin1String("group member") ? &group_member
        : saver == QLatin1String("former group member")     ? &former_member
                                                            : nullptr;

    const bgra_image image = gradient(60, 30);
    const int result = save_in_child(
        [&] {
            ost::detail::set_rewrite_hook([] { ::raise(SIGKILL); });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0, as);
    QCOMPARE(result, -1);

    const QString copy = path + QStringLiteral(".backup");
    QCOMPARE(contents(copy), old_photo);
    const struct stat info = stat_of(copy);
    QCOMPARE(uint(info.st_uid), copy_owner);
    QCOMPARE(uint(info.st_gid), copy_group);
    QCOMPARE(int(info.st_mode & 07777), copy_mode);
    if (reader != 0) {
        // nobody reads with its own group; the member reads with the photo's group, so group
        // rights decide.
        const gid_t reader_group = reader == nobody ? gid_t(nobody) : gid_t(group);
        QCOMPARE(readable_by(copy, user{uid_t(reader), reader_group, {reader_group}}, old_photo), readable);
    }
}

namespace
{
// One (tag, permissions, id) entry of an access ACL as the kernel stores it;
// see acl_granting_read.
struct acl_entry
{
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
const std::uint32_t no_id = 0xffffffffu;

// Same layout as acl_granting_read but from any list of entries: version 2, then 8 bytes per
// entry, 44 bytes for five.
QByteArray access_acl_of(const std::vector<acl_entry>& entries)
{
    const std::uint32_t version = 2;
    QByteArray blob(reinterpret_cast<const char*>(&version), sizeof version);
    blob.append(reinterpret_cast<const char*>(entries.data()), int(entries.size() * sizeof(acl_entry)));
    return blob;
}

// Opens path for reading as who in a child process: 0 or the errno value
// (255: the child could not become who; -1: it died).
int open_error_as(const QString& path, const user& who)
{
    return in_child([&] {
        if (!become(who))
            return 255;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 ? 0 : errno;
    });
}

// Makes each fgetxattr of this process fail with EIO, as a failing disk would.
bool fail_fgetxattr()
{
    // The same call given twice fills both slots of the filter.
    return fail_system_calls(__NR_fgetxattr, __NR_fgetxattr, EIO);
}

// Ids that no account on the test machine needs to have.
const uid_t denied_user = 23020;
const gid_t denied_group = 23021;
const uid_t denied_group_member = 23022;
const uid_t shared_group_member = 23014;
}

void tst_image_save::killed_rewrite_keeps_the_copy_from_those_the_photos_acl_keeps_out_data()
{
    QTest::addColumn<QByteArray>("acl"); // of a photo with mode 0666
    QTest::addColumn<uint>("reader");
    QTest::addColumn<uint>("reader_group");
    QTest::addColumn<bool>("saver_in_group");
    QTest::addColumn<bool>("acl_readable"); // by the saver
    QTest::addColumn<int>("copy_mode");
    // Mode 0666 would let anyone read and write, but the named entry for denied_user grants
    // nothing, and named users are matched before the group and others.
    const QByteArray user_denied =
        access_acl_of({{0x01, 6, no_id}, {0x02, 0, denied_user}, {0x04, 6, no_id}, {0x10, 6, no_id}, {0x20, 6, no_id}});
    // Here a named group, denied_group, gets nothing; a member of only that group is matched by it
    // and kept out.
    const QByteArray group_denied = access_acl_of(
        {{0x01, 6, no_id}, {0x04, 6, no_id}, {0x08, 0, denied_group}, {0x10, 6, no_id}, {0x20, 6, no_id}});
    // The saver, nobody, may write the photo by name even as a member of its group.
    const QByteArray mask_wider =
        access_acl_of({{0x01, 6, no_id}, {0x02, 6, nobody}, {0x04, 0, no_id}, {0x10, 6, no_id}, {0x20, 6, no_id}});
    struct row
    {
        const char* name;
        QByteArray acl;
        uid_t reader;
        gid_t reader_group;
    };
    // Each row pairs an ACL with a reader it keeps out and that reader's group. In mask_wider the
    // owning group gets nothing while the mask is rw; the mode's group bits show the mask, so the
    // mode still reads 0666 though members of shared_group are kept out.
    const row rows[] = {{"user denied", user_denied, denied_user, gid_t(denied_user)},
                        {"named group denied", group_denied, denied_group_member, denied_group},
                        {"mask wider than the owning group", mask_wider, shared_group_member, shared_group}};
    // Outside the photo's group the copy cannot carry the ACL: only its owner may open it.
    for (const row& each : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1, saver outside the group").arg(QLatin1String(each.name))))
            << each.acl << uint(each.reader) << uint(each.reader_group) << false << true << 0600;
    for (const row& each : rows)
        QTest::newRow(qPrintable(QStringLiteral("%1, saver in the group").arg(QLatin1String(each.name))))
            << each.acl << uint(each.reader) << uint(each.reader_group) << true << true << 0666;
    // An ACL that cannot be read may deny anyone.
    QTest::newRow("unreadable ACL, saver outside the group")
        << user_denied << uint(denied_user) << uint(denied_user) << false << false << 0600;
    QTest::newRow("unreadable ACL, saver in the group")
        << user_denied << uint(denied_user) << uint(denied_user) << true << false << 0600;
}

void tst_image_save::killed_rewrite_keeps_the_copy_from_those_the_photos_acl_keeps_out()
{
    QFETCH(QByteArray, acl);
    QFETCH(uint, reader);
    QFETCH(uint, reader_group);
    QFETCH(bool, saver_in_group);
    QFETCH(bool, acl_readable);
    QFETCH(int, copy_mode);
    if (::geteuid() != 0)
        QSKIP("other owners, savers and readers need a root test run (chown, setuid in a child)");
    const QString folder = file("album");
    const QString path = folder + QStringLiteral("/photo.png");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    const QByteArray old_photo = contents(path);
    const QByteArray encoded = QFile::encodeName(path);
    QCOMPARE(::chown(encoded.constData(), photo_owner, shared_group), 0);
    QCOMPARE(::chmod(encoded.constData(), 0666), 0);
    // Each ACL's mask is rw, so the group bits it writes keep the mode at 0666.
    if (::setxattr(encoded.constData(), "system.posix_acl_access", acl.constData(), std::size_t(acl.size()), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("this file system refuses ACLs: ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    QCOMPARE(int(mode_of(path)), 0666);
    // The photo's attributes before the save, compared with the copy's at the end.
    const QStringList photo_attributes = attributes(path);
    const user kept_out{uid_t(reader), gid_t(reader_group), {gid_t(reader_group)}};
    // The photo itself must keep this reader out before the save, or the checks after it would
    // prove nothing.
    QCOMPARE(open_error_as(path, kept_out), EACCES);
    const user saver{nobody, nobody, saver_in_group ? std::vector<gid_t>{shared_group} : std::vector<gid_t>{}};

    const bgra_image image = gradient(60, 30);
    const int result = save_in_child(
        [&] {
            // With an unreadable ACL every fgetxattr of the child fails with EIO; a filter that
            // cannot be set ends the child with 5, turned into a skip below.
            if (!acl_readable && !fail_fgetxattr())
                ::_exit(5);
            ost::detail::set_rewrite_hook([] { ::raise(SIGKILL); });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0, &saver);
    if (result == 5)
        QSKIP("this system refuses a seccomp filter");
    QCOMPARE(result, -1);

    const QString copy = path + QStringLiteral(".backup");
    QCOMPARE(contents(copy), old_photo);
    QCOMPARE(open_error_as(path, kept_out), EACCES);
    QCOMPARE(open_error_as(copy, kept_out), EACCES);
    const struct stat info = stat_of(copy);
    QCOMPARE(uint(info.st_uid), uint(nobody));
    // The copy belongs to nobody; it takes shared_group only when the saver is in that group.
    QCOMPARE(uint(info.st_gid), saver_in_group ? uint(shared_group) : uint(nobody));
    QCOMPARE(int(info.st_mode & 07777), copy_mode);
    // The copy carries the photo's attributes, ACL included, only when the saver could read them
    // and give the group; otherwise it has none, and its mode alone keeps out everyone but its
    // owner.
    QCOMPARE(attributes(copy), saver_in_group && acl_readable ? photo_attributes : QStringList());
}

void tst_image_save::save_keeps_extended_attributes_and_acl_data()
{
    QTest::addColumn<bool>("photo_acl");
    QTest::addColumn<bool>("folder_acl");
    QTest::newRow("tags and an ACL that lets another user read") << true << false;
    QTest::newRow("tags and no ACL in a folder that hands one down") << false << true;
}

void tst_image_save::save_keeps_extended_attributes_and_acl()
{
    QFETCH(bool, photo_acl);
    QFETCH(bool, folder_acl);
    const QString folder = file("shared");
    const QString path = folder + QStringLiteral("/photo.png");
    QVERIFY(QDir().mkpath(folder));
    // Both folders 0755 so nobody can reach the photo when readability is checked as that user.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    if (folder_acl) {
        const QByteArray acl = acl_granting_read(nobody, true);
        if (::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", acl.constData(),
                       std::size_t(acl.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses a default ACL: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
    }
    QVERIFY(gradient(5, 5).save(path, QString(), -1, 0, false, false, true));
    const QByteArray encoded = QFile::encodeName(path);
    // The photo inherited the folder's default ACL; removing it leaves it without one in a folder
    // that would hand one to any new file.
    if (folder_acl)
        QCOMPARE(::removexattr(encoded.constData(), "system.posix_acl_access"), 0);
    // 0640 keeps others from reading, so only an ACL can let nobody in.
    QCOMPARE(::chmod(encoded.constData(), 0640), 0);
    const QByteArray tags = "holiday,beach";
    if (::setxattr(encoded.constData(), "user.xdg.tags", tags.constData(), std::size_t(tags.size()), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("this file system refuses user attributes: ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    if (photo_acl) {
        const QByteArray acl = acl_granting_read(nobody, false);
        if (::setxattr(encoded.constData(), "system.posix_acl_access", acl.constData(), std::size_t(acl.size()), 0) !=
            0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses ACLs: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QStringList before = attributes(path);
    // The tag, plus the access ACL when the row sets one.
    QCOMPARE(before.size(), photo_acl ? 2 : 1);
    const bool as_root = ::geteuid() == 0;
    const user reader{nobody, nobody, {}};
    // As root the ACL's effect is checked too: nobody may read only in the photo-ACL row. In the
    // folder row a file newly made there would inherit read for nobody, so the second check also
    // shows the photo did not become such a file.
    if (as_root)
        QCOMPARE(readable_by(path, reader, contents(path)), photo_acl);

    // With metadata: ExifTool puts a new file in the temporary's place.
    QVERIFY(gradient(7, 5).save(path, QString(), 90, 0, false, true, false));
    QCOMPARE(QImage(path).size(), QSize(7, 5));
    // Same attributes, same mode, same readability, and no leftover in the folder.
    QCOMPARE(attributes(path), before);
    QCOMPARE(int(mode_of(path)), 0640);
    if (as_root)
        QCOMPARE(readable_by(path, reader, contents(path)), photo_acl);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});
}

// A security attribute set by root, which nobody cannot set on a new file, must stay on the photo
// when nobody saves it, so the photo must be written in place: same inode, same attributes.
void tst_image_save::attribute_the_saver_cannot_give_keeps_the_photo_in_place()
{
    if (::geteuid() != 0)
        QSKIP("an attribute only the administrator may set needs a root test run");
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const QByteArray encoded = QFile::encodeName(path);
    QCOMPARE(::chown(encoded.constData(), nobody, nobody), 0);
    // The folder is opened to 0777, so nobody could also make and rename files there.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // As a security module's label: the owner sees it, only the administrator sets it.
    const QByteArray label = "archive";
    if (::setxattr(encoded.constData(), "security.talvane_label", label.constData(), std::size_t(label.size()), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("this file system refuses security attributes: ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    const QStringList before = attributes(path);
    const struct stat old_info = stat_of(path);
    const bgra_image image = gradient(6, 4);
    const user owner{nobody, nobody, {}};
    QCOMPARE(save_in_child([&] { return image.save(path, QString(), -1, 0, false, false, true); }, 0, &owner), 1);

    QCOMPARE(QImage(path).size(), QSize(6, 4));
    QCOMPARE(attributes(path), before);
    QCOMPARE(stat_of(path).st_ino, old_info.st_ino);
    QCOMPARE(listing(), QStringList{"photo.png"});
}

// The linked rows hold the first save at the count-th time it reaches step while the second
// starts; the last row holds it once it has made its temporary.
void tst_image_save::two_saves_of_one_photo_never_mix_it_data()
{
    QTest::addColumn<bool>("linked"); // else the photo is replaced, not rewritten
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("count");
    using step = ost::detail::rewrite_step;
    QTest::newRow("second save started while the first copies the photo") << true << int(step::copy_written) << 2;
    QTest::newRow("second save started after block 1 of the photo") << true << int(step::photo_written) << 1;
    QTest::newRow("second save started after block 2 of the photo") << true << int(step::photo_written) << 2;
    QTest::newRow("second save started after block 4 of the photo") << true << int(step::photo_written) << 4;
    // The second then finds another file under the name: it saves that one.
    QTest::newRow("second save started before the first replaces the photo") << false << int(step::temporary_made) << 1;
}

void tst_image_save::two_saves_of_one_photo_never_mix_it()
{
    QFETCH(bool, linked);
    QFETCH(int, step);
    QFETCH(int, count);
    const QString path = file("photo.png");
    const QString link = file("link.png");
    // Several MB each (noise, stored uncompressed): several 1 MiB blocks.
    static const bgra_image first_image = noise(1100, 1000);
    static const bgra_image second_image = noise(1000, 1000);
    static QByteArray first_photo;
    static QByteArray second_photo;
    // Function-level statics: the encodings are made once, on the first data row, and reused by
    // the rest.
    if (first_photo.isEmpty()) {
        QVERIFY(first_image.save(path, QString(), 100, 0, false, false, true));
        first_photo = contents(path);
        QVERIFY(second_image.save(path, QString(), 100, 0, false, false, true));
        second_photo = contents(path);
    }
    QVERIFY(first_photo.size() > 4 << 20 && second_photo.size() > 3 << 20);
    // 2 MiB of one letter, a third content, so the final photo can be told from both saves and
    // from the start.
    write_bytes(path, QByteArray(2 << 20, 'o'));
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    int reached[2] = {-1, -1};
    int go[2] = {-1, -1};
    // reached carries one byte from the first save to the test when it stops, go one byte back to
    // let it go on.
    QVERIFY(::pipe(reached) == 0 && ::pipe(go) == 0);
    // The first save stops at the step until it is told to go on (a slow card).
    const pid_t first = start_child([&] {
        ::close(reached[0]);
        ::close(go[1]);
        // Each side closes the pipe ends it does not use, so a read sees end of file rather than
        // blocking if the other side dies.
        int seen = 0;
        ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step now) {
            char byte = 1;
            // Writes only at the count-th occurrence of the chosen step, then blocks until a byte
            // or end of file arrives on go.
            if (int(now) == step && ++seen == count && ::write(reached[1], &byte, 1) == 1)
                (void)!::read(go[0], &byte, 1);
        });
        return first_image.save(path, QString(), 100, 0, false, false, true) ? 1 : 0;
    });
    ::close(reached[1]);
    ::close(go[0]);
    char byte = 0;
    // false when the first save ended without reaching the step; then no second save starts and
    // the failure is reported after the children are reaped.
    const bool first_stopped = ::read(reached[0], &byte, 1) == 1;
    pid_t second = -1;
    if (first_stopped) {
        // lock_wait_signal lets the test see when the second save reports that it waits.
        const lock_wait_signal waiting;
        second = start_child([&] {
            waiting.report_in_child();
            return second_image.save(path, QString(), 100, 0, false, false, true) ? 1 : 0;
        });
        // It either waits for the first save or runs through.
        const QDeadlineTimer deadline(60000);
        // Spins until the second save waits, ends, or 60 s pass, so it has run into the first save
        // before the first goes on.
        while (!waiting.seen_within(10) && !has_ended(second) && !deadline.hasExpired()) {
        }
    }
    (void)!::write(go[1], &byte, 1);
    ::close(go[1]);
    ::close(reached[0]);
    // The first save is released and both are reaped before any check, so a failed check cannot
    // leave a child blocked on go.
    const int first_result = exit_code_of(first);
    const int second_result = exit_code_of(second);

    QVERIFY(first_stopped);
    QCOMPARE(first_result, 1);
    QCOMPARE(second_result, 1);
    const QByteArray photo = contents(path);
    // The photo must be exactly one save's bytes, never blocks from both.
    QVERIFY2(photo == first_photo || photo == second_photo,
             qPrintable(QStringLiteral("the photo (%1 bytes) mixes both saves").arg(photo.size())));
    if (linked) {
        // In the linked rows the photo stays the shared inode with two links.
        const struct stat photo_info = stat_of(path);
        QCOMPARE(stat_of(link).st_ino, photo_info.st_ino);
        QCOMPARE(int(photo_info.st_nlink), 2);
        QCOMPARE(listing(), (QStringList{"link.png", "photo.png"}));
    } else {
        QCOMPARE(listing(), QStringList{"photo.png"});
    }
}

void tst_image_save::next_save_leaves_only_the_photo_and_whole_copies_data()
{
    QTest::addColumn<QString>("kill_at"); // "temporary", "copy", "claim" or "photo"
    QTest::addColumn<bool>("no_replace_nor_links");
    QTest::addColumn<bool>("copy_kept");
    // The claim is an empty file under the copy's name: no save can tell it
    // from another program's file, so it stays, named for what it is.
    QTest::addColumn<bool>("empty_kept");
    QTest::newRow("killed right after the temporary is made") << QStringLiteral("temporary") << false << false << false;
    QTest::newRow("killed while the copy is written") << QStringLiteral("copy") << false << false << false;
    QTest::newRow("killed while the photo is written") << QStringLiteral("photo") << false << true << false;
    QTest::newRow("killed at the copy's claim, without renameat2 nor links")
        << QStringLiteral("claim") << true << false << true;
    QTest::newRow("killed while the photo is written, without renameat2 nor links")
        << QStringLiteral("photo") << true << true << false;
}

void tst_image_save::next_save_leaves_only_the_photo_and_whole_copies()
{
    QFETCH(QString, kill_at);
    QFETCH(bool, no_replace_nor_links);
    QFETCH(bool, copy_kept);
    QFETCH(bool, empty_kept);
    const QString path = file("photo.png");
    const QString link = file("link.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    const QByteArray old_photo = contents(path);
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const bgra_image image = gradient(60, 30);
    const int result = save_in_child(
        [&] {
            // Per the row, this child runs as if neither the no-replace rename nor hard links were
            // available.
            simulate_no_rename_noreplace_nor_links(no_replace_nor_links);
            // The claim row dies inside the claim hook; the others die at their named rewrite
            // step.
            if (kill_at == QLatin1String("claim"))
                ost::set_claim_made_hook(kill_at_claim);
            ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
                using ost::detail::rewrite_step;
                if ((kill_at == QLatin1String("temporary") && step == rewrite_step::temporary_made) ||
                    (kill_at == QLatin1String("copy") && step == rewrite_step::copy_written) ||
                    (kill_at == QLatin1String("photo") && step == rewrite_step::photo_written))
                    ::raise(SIGKILL);
            });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0);
    QCOMPARE(result, -1);
    const QString copy = path + QStringLiteral(".backup");
    // A kill at the claim must leave an empty file under the copy's name.
    if (kill_at == QLatin1String("claim"))
        QVERIFY2(QFileInfo::exists(copy) && QFileInfo(copy).size() == 0, "the claimed rename made no placeholder");
    // A kill right after the temporary is made leaves exactly one hidden .tmp.
    if (kill_at == QLatin1String("temporary"))
        QCOMPARE(listing().filter(QRegularExpression(QStringLiteral("^\\..*\\.tmp$"))).size(), 1);

    const bgra_image next_image = gradient(70, 30);
    QString warnings;
    QCOMPARE(save_in_child(
                 [&] {
                     simulate_no_rename_noreplace_nor_links(no_replace_nor_links);
                     const bool saved = next_image.save(path, QString(), -1, 0, false, false, true);
                     // Proves the file system was the simulated one.
                     return saved && (!no_replace_nor_links || refused_no_replace_calls() > 0);
                 },
                 0, nullptr, &warnings),
             1);
    QCOMPARE(QImage(link).size(), QSize(70, 30));
    QStringList expected{"link.png", "photo.png"};
    // The copy is kept when the kill came while the photo was written, the empty claim in its row;
    // otherwise only the photo and its link remain.
    if (copy_kept || empty_kept)
        expected << QStringLiteral("photo.png.backup");
    QVERIFY2(listing() == expected, qPrintable(listing().join(QLatin1Char(' ')) + QLatin1Char('\n') + warnings));
    if (copy_kept)
        QCOMPARE(contents(copy), old_photo);
    else
        QVERIFY2(!warnings.contains(QLatin1String("already there and kept")), qPrintable(warnings));
    if (empty_kept) {
        QCOMPARE(QFileInfo(copy).size(), qint64(0));
        QVERIFY2(warnings.contains(QStringLiteral("passed over %1, an empty file and no copy of %2").arg(copy, path)),
                 qPrintable(warnings));
    }
}

// A stopped save's temporary and ExifTool's files beside it are removed; a running save's, a link,
// another photo's, and a temporary whose file cannot be told are kept.
void tst_image_save::only_stopped_saves_temporaries_of_the_file_are_removed()
{
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const bgra_image image = gradient(6, 4);
    QCOMPARE(save_killed_at(image, path, ost::detail::rewrite_step::temporary_made), -1);
    const QStringList temporaries = listing().filter(QRegularExpression(QStringLiteral("^\\.photo\\.png\\.")));
    QCOMPARE(temporaries.size(), 1);
    const QString stopped = temporaries[0];
    // ExifTool's file beside it, as a kill of ExifTool while it wrote leaves it.
    const QString stopped_exiftool = stopped + QStringLiteral("_exiftool_tmp");
    write_bytes(file(stopped_exiftool), "ExifTool's unfinished file");

    // Names of the same form (a letter changed) that are not a stopped save's.
    const auto changed = [&stopped](int at) {
        QString name = stopped;
        // The changed letter lies at offset at before the last four characters of the stopped
        // name, so length and form stay.
        QCharRef letter = name[name.size() - 4 - at];
        letter = letter == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
        return name;
    };
    // One that a running save holds, with ExifTool writing beside it.
    const QString running = changed(1);
    // running is locked with flock by the test process, with ExifTool's file beside it; both must
    // stay.
    write_bytes(file(running), "being written");
    write_bytes(file(running + QStringLiteral("_exiftool_tmp")), "ExifTool writes");
    QFile running_file(file(running));
    QVERIFY(running_file.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(running_file.handle(), LOCK_EX), 0);
    // ExifTool's file whose temporary is gone.
    const QString orphan = changed(2) + QStringLiteral("_exiftool_tmp");
    // An ExifTool file whose temporary does not exist; it must go.
    write_bytes(file(orphan), "left by ExifTool");
    const QString linked = changed(3);
    QVERIFY(QDir().mkpath(file("elsewhere")));
    write_bytes(file("elsewhere/target"), "a file a link names");
    QCOMPARE(::symlink("elsewhere/target", QFile::encodeName(file(linked)).constData()), 0);
    QString other_photo = stopped;
    other_photo.replace(QStringLiteral("photo.png"), QStringLiteral("photo.jpg"));
    write_bytes(file(other_photo), "another file's temporary");
    const QString unnamed = QStringLiteral(".k3x9q2am.tmp"); // whose file cannot be told
    write_bytes(file(unnamed), "an older save's temporary");

    QString warnings;
    QCOMPARE(
        save_in_child([&] { return image.save(path, QString(), -1, 0, false, false, true); }, 0, nullptr, &warnings),
        1);
    QCOMPARE(QImage(path).size(), QSize(6, 4));
    // Each removed name appears, followed by a space, in exactly one warning line.
    for (const QString& gone : {stopped, stopped_exiftool, orphan}) {
        QVERIFY2(!QFileInfo::exists(file(gone)), qPrintable(gone));
        QCOMPARE(warnings.split(QLatin1Char('\n')).filter(file(gone) + QLatin1Char(' ')).size(), 1);
    }
    QCOMPARE(contents(file(running)), QByteArray("being written"));
    QCOMPARE(contents(file(running + QStringLiteral("_exiftool_tmp"))), QByteArray("ExifTool writes"));
    QCOMPARE(QFile::symLinkTarget(file(linked)), file("elsewhere/target"));
    QCOMPARE(contents(file("elsewhere/target")), QByteArray("a file a link names"));
    QCOMPARE(contents(file(other_photo)), QByteArray("another file's temporary"));
    QCOMPARE(contents(file(unnamed)), QByteArray("an older save's temporary"));
    QFile::remove(file(linked));
}

void tst_image_save::leftovers_of_photos_whose_names_are_cut_alike_stay_apart()
{
    // 250 bytes each, alike but for their last five: every hidden name is cut.
    const QString stem(245, QLatin1Char('p'));
    const QString first_name = stem + QStringLiteral("1.png");
    const QString second_name = stem + QStringLiteral("2.png");
    for (const QString& name : {first_name, second_name}) {
        QVERIFY(gradient(40, 30).save(file(name), QString(), -1, 0, false, false, true));
        // Each photo gets a hard link, link-1.png or link-2.png, so saves rewrite in place.
        QCOMPARE(::link(QFile::encodeName(file(name)).constData(),
                        QFile::encodeName(file(QStringLiteral("link-") + name.right(5))).constData()),
                 0);
    }
    const bgra_image image = gradient(6, 4);
    // An unfinished copy and a temporary of the first photo.
    QCOMPARE(save_killed_at(image, file(first_name), ost::detail::rewrite_step::copy_written), -1);
    const QStringList leftovers = listing().filter(QRegularExpression(QStringLiteral("^\\.")));
    // Two leftovers: the unfinished copy and the temporary.
    QVERIFY2(leftovers.size() == 2, qPrintable(listing().join(QLatin1Char(' '))));

    // Saving the second photo must leave the first photo's leftovers and never name them.
    QString warnings;
    QCOMPARE(save_in_child([&] { return image.save(file(second_name), QString(), -1, 0, false, false, true); }, 0,
                           nullptr, &warnings),
             1);
    QCOMPARE(QImage(file("link-2.png")).size(), QSize(6, 4));
    QCOMPARE(listing().filter(QRegularExpression(QStringLiteral("^\\."))), leftovers);
    for (const QString& name : leftovers)
        QVERIFY2(!warnings.contains(name), qPrintable(warnings));

    // Saving the first photo then removes both and names each.
    QCOMPARE(save_in_child([&] { return image.save(file(first_name), QString(), -1, 0, false, false, true); }, 0,
                           nullptr, &warnings),
             1);
    QCOMPARE(QImage(file("link-1.png")).size(), QSize(6, 4));
    // Sorted by name, the links come before the long names of p.
    QCOMPARE(listing(), (QStringList{"link-1.png", "link-2.png", first_name, second_name}));
    for (const QString& name : leftovers)
        QVERIFY2(warnings.contains(name), qPrintable(warnings));
}

void tst_image_save::photo_changed_as_the_wait_runs_out_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saved");
    // Saved as a new file, as when it is renamed away while the save still may wait.
    QTest::newRow("renamed away") << QStringLiteral("renamed") << true;
    // Locked at once: no wait is needed for the file now under the name.
    QTest::newRow("replaced by another file") << QStringLiteral("replaced") << true;
    QTest::newRow("replaced at every look") << QStringLiteral("replaced each time") << false;
}

void tst_image_save::photo_changed_as_the_wait_runs_out()
{
    QFETCH(QString, change);
    QFETCH(bool, saved);
    const QString path = file("photo.png");
    const QByteArray encoded = QFile::encodeName(path);
    write_bytes(path, "old photo");
    const bgra_image image = gradient(30, 10);
    QString warnings;
    const int result = save_in_child(
        [&] {
            // The bound has passed whenever the save takes the lock.
            ost::detail::set_lock_wait_limit(0);
            int looks = 0;
            // Counts each time the save takes the lock and changes the photo there as the row
            // says.
            ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
                if (step != ost::detail::rewrite_step::lock_taken)
                    return;
                ++looks;
                if (change == QLatin1String("renamed") && looks == 1) {
                    if (::rename(encoded.constData(), QFile::encodeName(file("elsewhere.png")).constData()) != 0)
                        ::_exit(5);
                } else if (change == QLatin1String("replaced each time") ||
                           (change == QLatin1String("replaced") && looks == 1)) {
                    // Each replacement writes a new file and renames it over the photo, so the
                    // name holds another inode.
                    write_bytes(file("new.png"), "another photo " + QByteArray::number(looks));
                    if (::rename(QFile::encodeName(file("new.png")).constData(), encoded.constData()) != 0)
                        ::_exit(5);
                }
            });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0, nullptr, &warnings);
    QCOMPARE(result, saved ? 1 : 0);
    // The old photo renamed away keeps its bytes under the new name, and the save makes a new
    // photo.png.
    if (change == QLatin1String("renamed")) {
        QCOMPARE(contents(file("elsewhere.png")), QByteArray("old photo"));
        QCOMPARE(listing(), (QStringList{"elsewhere.png", "photo.png"}));
    } else {
        QCOMPARE(listing(), QStringList{"photo.png"});
    }
    if (saved) {
        QCOMPARE(QImage(path).size(), QSize(30, 10));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    } else {
        // The last replacement is the second, so in this row the save took the lock twice before
        // refusing.
        QCOMPARE(contents(path), QByteArray("another photo 2"));
        const QStringList lines = warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("cannot save ") + path) &&
                     lines[0].contains(QLatin1String("replaced again and again")),
                 qPrintable(lines[0]));
    }
}

void tst_image_save::write_lease_data()
{
    QTest::addColumn<bool>("given_up");
    QTest::newRow("given up once its break starts") << true;
    QTest::newRow("kept past the save's bound") << false;
}

void tst_image_save::write_lease()
{
    QFETCH(bool, given_up);
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const int lease = take_lease(path, F_WRLCK);
    if (lease < 0)
        QSKIP(qPrintable(QStringLiteral("no write lease here (%1)").arg(error_named(errno))));
    // The lease is given up at the end even if a check fails first.
    undo_at_end release{[lease] { give_up_lease(lease); }};
    int ends[2] = {-1, -1};
    QVERIFY(::pipe(ends) == 0);
    // The saver closes its copy of the lease descriptor and sends its warnings through the pipe.
    const pid_t saver = start_child([&] {
        ::close(lease);
        ::close(ends[0]);
        warnings_pipe = ends[1];
        qInstallMessageHandler(warnings_to_pipe);
        // Far below the system's lease-break time (45 s unless set), after which the kernel breaks the lease itself.
        ost::detail::set_lock_wait_limit(given_up ? 120000 : 200);
        return gradient(30, 10).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
    });
    ::close(ends[1]);
    if (given_up) {
        // The holder gives way once the save's open has started the break.
        const QDeadlineTimer bound(60000);
        // F_GETLEASE stops reporting F_WRLCK once a break has begun, which the saver's open
        // starts.
        while (::fcntl(lease, F_GETLEASE) == F_WRLCK && !has_ended(saver) && !bound.hasExpired())
            QThread::msleep(1);
        QVERIFY(::fcntl(lease, F_GETLEASE) != F_WRLCK);
        // Giving up the lease lets the saver's open go on.
        QCOMPARE(::fcntl(lease, F_SETLEASE, F_UNLCK), 0);
    }
    // Waits up to 60 s for the saver's exit code.
    const int result = exit_code_within(saver, 60000);
    const QStringList lines = read_to_end(ends[0]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Before the photo is read here: this process's own open would wait for the lease's break.
    release.undo();
    release.undo = nullptr;
    QCOMPARE(result, given_up ? 1 : 0);
    // Each row logs exactly one line that the save waits for the photo because of a lease.
    QCOMPARE(lines.filter(QStringLiteral("waiting for ") + path).filter(QLatin1String("lease")).size(), 1);
    if (given_up) {
        QCOMPARE(QImage(path).size(), QSize(30, 10));
        // When the holder gave way, the waiting line is the only one.
        QCOMPARE(lines.size(), 1);
    } else {
        QCOMPARE(contents(path), QByteArray("old photo"));
        const QStringList refused = lines.filter(QStringLiteral("cannot save ") + path);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QLatin1String("another program holds a lease on it")), qPrintable(refused[0]));
    }
    QCOMPARE(listing(), QStringList{"photo.png"});
}

void tst_image_save::every_refusal_names_the_photo_and_its_cause_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    // Each row names what makes the save fail and the cause its one refusal line must contain.
    QTest::newRow("empty image") << QStringLiteral("empty image") << QStringLiteral("the image is empty");
    QTest::newRow("folder the saver may not write") << QStringLiteral("folder not writable") << error_named(EACCES);
    QTest::newRow("folder that does not exist") << QStringLiteral("no folder") << error_named(ENOENT);
    QTest::newRow("format Qt cannot write")
        << QStringLiteral("unknown format") << QStringLiteral("Unsupported image format");
    QTest::newRow("format FreeImage cannot write")
        << QStringLiteral("unknown format, FreeImage") << QStringLiteral("FreeImage knows no such format");
    QTest::newRow("full disk") << QStringLiteral("full disk") << error_named(EFBIG);
    QTest::newRow("full disk, FreeImage") << QStringLiteral("full disk, FreeImage") << error_named(EFBIG);
    QTest::newRow("full disk, PNG codec") << QStringLiteral("full disk, PNG codec") << error_named(EFBIG);
    QTest::newRow("append-only photo") << QStringLiteral("append-only") << error_named(EPERM);
    QTest::newRow("a folder under the photo's name") << QStringLiteral("folder") << QStringLiteral("it is not a file");
    QTest::newRow("link to nothing") << QStringLiteral("dangling link") << QStringLiteral("it is a link to nothing");
    QTest::newRow("photo the saver may not write") << QStringLiteral("read-only") << error_named(EACCES);
    QTest::newRow("another program's write lease, kept")
        << QStringLiteral("write lease") << QStringLiteral("another program holds a lease on it");
    QTest::newRow("a reader's lease on a photo that must be rewritten in place")
        << QStringLiteral("read lease, linked") << QStringLiteral("another program holds a lease on it");
}

void tst_image_save::every_refusal_names_the_photo_and_its_cause()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    // The no-folder row uses a folder that is never made.
    const QString folder =
        file(kind == QLatin1String("no folder") ? QStringLiteral("missing") : QStringLiteral("photos"));
    if (kind != QLatin1String("no folder"))
        QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/photo.png");
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray old_photo("old photo");
    // Under the photo's name: a folder, a link to a missing file, or the old bytes.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("dangling link"))
        QCOMPARE(::symlink("gone.png", encoded.constData()), 0);
    else if (kind != QLatin1String("no folder"))
        write_bytes(path, old_photo);

    // undo restores a mode, flag or lease even if a check fails; a lease is also given up by hand
    // before the photo is read.
    undo_at_end undo;
    int lease = -1;
    const user ordinary{nobody, nobody, {}};
    const user* as = nullptr;
    rlim_t size_limit = 0;
    // A read-only photo gets 0444; for an unwritable folder the folder gets 0555 and the photo
    // 0666, so only the folder stands in the way.
    if (kind == QLatin1String("folder not writable") || kind == QLatin1String("read-only")) {
        QCOMPARE(
            ::chmod(kind == QLatin1String("read-only") ? encoded.constData() : QFile::encodeName(folder).constData(),
                    kind == QLatin1String("read-only") ? 0444 : 0555),
            0);
        if (kind == QLatin1String("folder not writable"))
            QCOMPARE(::chmod(encoded.constData(), 0666), 0);
        undo.undo = [folder] { (void)::chmod(QFile::encodeName(folder).constData(), 0755); };
        // Root ignores these modes, so nobody saves, with the top folder opened for it.
        if (::geteuid() == 0) {
            // Root may write anything: an ordinary user saves.
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
            as = &ordinary;
        }
    } else if (kind.startsWith(QLatin1String("full disk"))) {
        // Files may grow to 4 KiB at most, too little for the images the full-disk rows save.
        size_limit = 4096;
    } else if (kind == QLatin1String("append-only")) {
        const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        int flags = 0;
        // The comma operator adds FS_APPEND_FL to the current flags before setting them; errno is
        // kept before close so the skip reports the ioctl's error.
        const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags |= FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        const int error = errno;
        ::close(fd);
        if (!set)
            QSKIP(
                qPrintable(QStringLiteral("no append-only flag here (%1; it needs root and a file system that has it)")
                               .arg(error_named(error))));
        // Clears only the append-only flag again, so cleanup can remove the photo.
        undo.undo = [encoded] {
            const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_APPEND_FL;
                (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        };
    } else if (kind.endsWith(QLatin1String("lease")) || kind.startsWith(QLatin1String("read lease"))) {
        // The linked row holds a read lease on a hard-linked photo, which the save must rewrite in
        // place; the other row holds a write lease.
        const bool linked = kind.endsWith(QLatin1String("linked"));
        if (linked)
            QCOMPARE(::link(encoded.constData(), QFile::encodeName(folder + QStringLiteral("/link.png")).constData()),
                     0);
        lease = take_lease(path, linked ? F_RDLCK : F_WRLCK);
        if (lease < 0)
            QSKIP(qPrintable(QStringLiteral("no lease here (%1)").arg(error_named(errno))));
        undo.undo = [lease] { give_up_lease(lease); };
    }

    const bgra_image image = gradient(5, 5);
    const bgra_image empty(0, 0, false);
    // 160 × 120 noise for the Qt full-disk row, whose encoding exceeds the 4 KiB limit.
    const bgra_image large = noise(160, 120);
    const free_image bitmap = free_noise(160, 120);
    const QString format = kind.startsWith(QLatin1String("unknown format")) ? QStringLiteral("xyz") : QString();
    QString warnings;
    const int result = save_in_child(
        [&] {
            // The child closes its copy of the lease descriptor and waits at most 200 ms for the
            // lease.
            if (lease >= 0)
                ::close(lease);
            ost::detail::set_lock_wait_limit(200);
            if (kind == QLatin1String("empty image"))
                return empty.save(path, format, 90, 0, false, false, true);
            if (kind.endsWith(QLatin1String("FreeImage")))
                return bitmap.save(path, format, 90, 0, false, false, true);
            if (kind.endsWith(QLatin1String("PNG codec")))
                return bitmap.save(path, format, 90, 2, false, false, true);
            if (kind == QLatin1String("full disk"))
                return large.save(path, format, 90, 0, false, false, true);
            return image.save(path, format, 90, 0, false, false, true);
        },
        size_limit, as, &warnings);
    if (lease >= 0) {
        // Before the photo is read here: this process's own open would wait for the lease's break.
        undo.undo();
        undo.undo = nullptr;
    }
    QCOMPARE(result, 0);
    // Rows with a folder or a link under the name have no regular file to compare.
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        QCOMPARE(contents(path), old_photo);
    if (kind != QLatin1String("no folder")) {
        // No hidden file may be left in the folder after any refusal.
        const QStringList hidden =
            QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));
    }
    const QStringList refused = warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QLatin1String("cannot"));
    QCOMPARE(refused.size(), 1);
    // The line holds cannot save and the photo followed by a space, and contains the row's cause.
    QVERIFY2(refused[0].contains(QStringLiteral("cannot save ") + path + QLatin1Char(' ')) &&
                 refused[0].contains(cause),
             qPrintable(refused[0]));
}

QTEST_MAIN(tst_image_save)
#include "tst_image_save.moc"
