/*
 * Moves a file to a new name without ever replacing an existing entry, using one of three native
 * methods that is either chosen by the caller or tried in turn while the file system refuses them
 * as unsupported. Every method takes folder descriptors and encoded names and returns an errno
 * value, 0 on success. The claimed rename reads a hook, stored through set_claim_made_hook,
 * between making its placeholder and checking it. folder_handle keeps a folder open and records
 * its device and inode, so names passed here stay relative to that folder.
 */
#include "ost/core/move_file_no_replace.h"

// Qt
#include <QFile>

// STL
#include <atomic>

// POSIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// Defined here when the system headers lack it, so the raw syscall path still builds.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ost
{
namespace
{
// Atomic, so storing the hook and reading it in claimed_rename may happen on different threads
// without a data race.
std::atomic<claim_made_hook> claim_made{nullptr};

bool same_entry(const struct stat& one, const struct stat& other)
{
    // Device and inode together pick out one file; the same inode number can appear on another
    // file system.
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Removes folder/name only when it is still the entry `ours` describes.
void remove_if_ours(int folder, const char* name, const struct stat& ours)
{
    struct stat now;
    // AT_SYMLINK_NOFOLLOW: a link at the name is compared, and removed, as the link itself and
    // never as its target.
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_entry(now, ours))
        ::unlinkat(folder, name, 0);
}

int rename_noreplace(int old_folder, const char* old_name, int new_folder, const char* new_name)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    // glibc 2.28 and later wrap renameat2; older libraries reach it through syscall(2), and both
    // paths report a missing call or flag as ENOSYS or EINVAL.
    const int result = ::renameat2(old_folder, old_name, new_folder, new_name, RENAME_NOREPLACE);
#else
    const int result = int(::syscall(SYS_renameat2, old_folder, old_name, new_folder, new_name, RENAME_NOREPLACE));
#endif
    return result == 0 ? 0 : errno;
}

int link_unlink(int old_folder, const char* old_name, int new_folder, const char* new_name)
{
    // linkat(2) fails with EEXIST, atomically, when anything has the new name;
    // without AT_SYMLINK_FOLLOW a link is linked itself.
    if (::linkat(old_folder, old_name, new_folder, new_name, 0) != 0)
        return errno;
    // If the old name cannot be dropped, the file is left under both names, so the new name is
    // removed and the move fails as a whole.
    if (::unlinkat(old_folder, old_name, 0) != 0) {
        const int error = errno;
        // The new name is our own second link to the same file: drop it again.
        struct stat source;
        // The new name is compared against the source, not against its own stat, so an entry that
        // someone else put at the new name meanwhile is never removed.
        if (::fstatat(old_folder, old_name, &source, AT_SYMLINK_NOFOLLOW) == 0)
            remove_if_ours(new_folder, new_name, source);
        return error;
    }
    return 0;
}

int claimed_rename(int old_folder, const char* old_name, int new_folder, const char* new_name)
{
    struct stat source;
    // The source is checked first, so a missing source fails with its own errno before any
    // placeholder exists.
    if (::fstatat(old_folder, old_name, &source, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // O_EXCL fails on anything that has the name, a dangling link included,
    // and a program that creates its entries the same way now finds it taken.
    const int claim = ::openat(new_folder, new_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    // The claim stays open until the move is decided: a closed placeholder's
    // inode number can go to a file made anew at the name, which the checks
    // below would then take for ours.
    struct stat placeholder;
    if (::fstat(claim, &placeholder) != 0) {
        const int error = errno;
        ::close(claim);
        return error; // cannot tell it from another's entry: left alone
    }
    if (const claim_made_hook hook = claim_made.load())
        hook(new_folder, new_name);

    int error = 0;
    struct stat now;
    // Checked just before renameat(2), which replaces whatever holds the name at that moment.
    if (::fstatat(new_folder, new_name, &now, AT_SYMLINK_NOFOLLOW) != 0)
        error = errno == ENOENT ? EEXIST : errno; // removed by someone else
    else if (!same_entry(now, placeholder))
        error = EEXIST; // replaced by someone else
    else if (::renameat(old_folder, old_name, new_folder, new_name) != 0)
        error = errno;
    // On success the file has replaced the placeholder, so only failures remove it, and only while
    // the name still holds the inode that is held open.
    if (error != 0)
        remove_if_ours(new_folder, new_name, placeholder);
    ::close(claim);
    return error;
}

int move_native(int old_folder, const char* old_name, int new_folder, const char* new_name, no_replace_method method)
{
    switch (method) {
    case no_replace_method::rename_noreplace:
        return rename_noreplace(old_folder, old_name, new_folder, new_name);
    case no_replace_method::link_unlink:
        return link_unlink(old_folder, old_name, new_folder, new_name);
    case no_replace_method::claimed_rename:
        return claimed_rename(old_folder, old_name, new_folder, new_name);
    }
    return EINVAL;
}
} // namespace

void set_claim_made_hook(claim_made_hook hook)
{
    claim_made.store(hook);
}

int move_file_no_replace_at(int old_folder, const QString& old_name, int new_folder, const QString& new_name,
                            no_replace_method method)
{
    // Empty names give ENOENT at once, as open(2) does for an empty path.
    if (old_name.isEmpty() || new_name.isEmpty())
        return ENOENT;
    // The encoded byte arrays are temporaries that live until this call returns, so their
    // constData pointers stay valid for the whole move.
    return move_native(old_folder, QFile::encodeName(old_name).constData(), new_folder,
                       QFile::encodeName(new_name).constData(), method);
}

int move_file_no_replace_at(int old_folder, const QString& old_name, int new_folder, const QString& new_name)
{
    if (old_name.isEmpty() || new_name.isEmpty())
        return ENOENT;
    const QByteArray old_native = QFile::encodeName(old_name);
    const QByteArray new_native = QFile::encodeName(new_name);
    int error = rename_noreplace(old_folder, old_native.constData(), new_folder, new_native.constData());
    // Only EINVAL and ENOSYS count as renameat2 or its flag being unsupported; EEXIST and any
    // other error are returned at once without trying the other methods.
    if (error != EINVAL && error != ENOSYS)
        return error;
    error = link_unlink(old_folder, old_native.constData(), new_folder, new_native.constData());
    // Hard links refused (EPERM, EOPNOTSUPP) or absent (ENOSYS) fall through to the placeholder
    // method, the only one whose check is not atomic.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return error;
    return claimed_rename(old_folder, old_native.constData(), new_folder, new_native.constData());
}

int move_file_no_replace(const QString& old_path, const QString& new_path, no_replace_method method)
{
    return move_file_no_replace_at(AT_FDCWD, old_path, AT_FDCWD, new_path, method);
}

int move_file_no_replace(const QString& old_path, const QString& new_path)
{
    return move_file_no_replace_at(AT_FDCWD, old_path, AT_FDCWD, new_path);
}

bool path_entry_exists_at(int folder, const QString& name)
{
    struct stat info;
    // An empty name gives false without a system call.
    return !name.isEmpty() && ::fstatat(folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool path_entry_exists(const QString& path)
{
    return path_entry_exists_at(AT_FDCWD, path);
}

folder_identity folder_identity_of(const QString& path)
{
    folder_identity identity;
    struct stat info;
    // stat follows links, so a link to a folder gives that folder's identity; anything that is not
    // a folder leaves the identity invalid.
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        identity.device = std::uint64_t(info.st_dev);
        identity.inode = std::uint64_t(info.st_ino);
        identity.valid = true;
    }
    return identity;
}

folder_handle::folder_handle(const QString& path)
{
    if (path.isEmpty()) {
        error_ = ENOENT;
        return;
    }
    // O_DIRECTORY makes a path that leads to something other than a folder fail here, with
    // ENOTDIR.
    descriptor_ = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    struct stat info;
    // The identity comes from the descriptor, not the path, so it describes the folder actually
    // opened even if the path changed in between.
    if (::fstat(descriptor_, &info) != 0) {
        error_ = errno;
        ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
    identity_.device = std::uint64_t(info.st_dev);
    identity_.inode = std::uint64_t(info.st_ino);
    identity_.valid = true;
}

folder_handle::~folder_handle()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

folder_handle::folder_handle(folder_handle&& other) noexcept
    : descriptor_(other.descriptor_), error_(other.error_), identity_(other.identity_)
{
    // The source is left closed and with an invalid identity, so its destructor closes nothing;
    // its error value stays.
    other.descriptor_ = -1;
    other.identity_ = folder_identity();
}

folder_handle& folder_handle::operator=(folder_handle&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = other.descriptor_;
        error_ = other.error_;
        identity_ = other.identity_;
        other.descriptor_ = -1;
        other.identity_ = folder_identity();
    }
    return *this;
}
} // namespace ost
