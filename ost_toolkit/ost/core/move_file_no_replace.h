#pragma once
// Stands in for a rename that can neither replace nor copy: Qt's QFile::rename
// follows links when it checks the target and falls back to copy-then-delete.
// Promises, on Linux: a file moves to a new name only when nothing at all (no
// file, folder, link, dangling link, FIFO or socket) has that name, and only
// by renaming its directory entry; it never copies, never writes through a
// link, and on any error leaves the source where it was. The no-replace check
// is atomic where the file system offers renameat2(RENAME_NOREPLACE) or hard
// links. On file systems that offer neither, the new name is first claimed by
// an empty placeholder made with O_EXCL and rename(2) replaces only that
// placeholder, checked by device and inode just before while it is still held
// open: what remains is another program replacing the placeholder between
// that check and rename(2).
// Moves can be made relative to an open folder (folder_handle), so that a
// folder renamed or swapped for a link meanwhile cannot redirect them.

// Qt
#include <QString>

// STL
#include <cstdint>

namespace ost
{
// The ways to move without replacing, in the order they are tried.
enum class no_replace_method
{
    rename_noreplace, // renameat2(RENAME_NOREPLACE)
    link_unlink, // link(2), then unlink(2) of the old name
    claimed_rename, // placeholder made with O_EXCL, then rename(2) over it
};

// 0 on success, otherwise the errno value of the failure (EEXIST when
// new_path is taken). Tries the methods in order while the file system
// refuses them as unsupported.
int move_file_no_replace(const QString& old_path, const QString& new_path);

// One method alone, with no fallback; ENOTSUP-like errors are returned as they
// come (EINVAL or ENOSYS for renameat2, EPERM or EOPNOTSUPP for link).
int move_file_no_replace(const QString& old_path, const QString& new_path, no_replace_method method);

// The same, with each name taken relative to an open folder descriptor
// (folder_handle::descriptor(), or AT_FDCWD for the working folder).
int move_file_no_replace_at(int old_folder, const QString& old_name, int new_folder, const QString& new_name);
int move_file_no_replace_at(int old_folder, const QString& old_name, int new_folder, const QString& new_name,
                            no_replace_method method);

// For tests: called by the claimed rename once it holds the placeholder and
// before it checks that the new name still holds it, with the new name's
// folder descriptor and name. nullptr (the default) for none.
using claim_made_hook = void (*)(int new_folder, const char* new_name);
void set_claim_made_hook(claim_made_hook hook);

// Whether anything has this name: lstat semantics, a dangling link exists.
bool path_entry_exists(const QString& path);
bool path_entry_exists_at(int folder, const QString& name);

// What a folder is, whatever its path: its device and inode.
struct folder_identity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool valid = false;

    bool operator==(const folder_identity& other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
    bool operator!=(const folder_identity& other) const { return !(*this == other); }
};

// The folder a path leads to now, links followed; invalid when it leads to no
// folder.
folder_identity folder_identity_of(const QString& path);

// A folder held open for moves relative to it. Links in the path are followed
// (users list files through linked folders); the handle then stays with the
// folder it opened, wherever that folder is moved. It needs no read right on
// the folder (O_PATH). Not copyable; closes on destruction.
class folder_handle
{
public:
    folder_handle() = default;
    explicit folder_handle(const QString& path);
    ~folder_handle();
    folder_handle(folder_handle&& other) noexcept;
    folder_handle& operator=(folder_handle&& other) noexcept;
    folder_handle(const folder_handle&) = delete;
    folder_handle& operator=(const folder_handle&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    // -1 when not open.
    int descriptor() const { return descriptor_; }
    // The errno value of a failed open, 0 otherwise.
    int error() const { return error_; }
    // The folder held; invalid when not open.
    const folder_identity& identity() const { return identity_; }

private:
    int descriptor_ = -1;
    int error_ = 0;
    folder_identity identity_;
};
} // namespace ost
