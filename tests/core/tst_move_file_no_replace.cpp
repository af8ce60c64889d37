// The no-replace move, each method alone and with its fallbacks, on real
// entries in a temporary folder checked with lstat before and after.

// Local
#include "tree_snapshot.h"

// Toolkit
#include <ost/core/move_file_no_replace.h>

// Qt
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <atomic>
#include <chrono>
#include <thread>

// POSIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// move() tests for this value before any conversion, so it never becomes a no_replace_method.
const int fallback = -1; // the public function with every fallback

// A failing QVERIFY here only returns from this helper; the failure is still recorded but the
// caller carries on.
void write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Returns an errno-style code: 0 on success, otherwise values such as EEXIST, ENOENT or ENOTDIR,
// which the tests compare against.
int move(int method, const QString& old_path, const QString& new_path)
{
    if (method == fallback)
        return ost::move_file_no_replace(old_path, new_path);
    return ost::move_file_no_replace(old_path, new_path, ost::no_replace_method(method));
}

// Every data function builds one row per entry here, pairing a readable name with either a method
// value or the fallback marker.
const QList<QPair<const char*, int>> methods{{"renameat2", int(ost::no_replace_method::rename_noreplace)},
                                             {"link and unlink", int(ost::no_replace_method::link_unlink)},
                                             {"placeholder and rename", int(ost::no_replace_method::claimed_rename)},
                                             {"with fallbacks", fallback}};

void add_method_rows(const char* name_suffix)
{
    // Row names read like "renameat2, free name", so each method's failures are reported
    // separately.
    for (const auto& method : methods)
        QTest::newRow(QByteArray(method.first).append(", ").append(name_suffix).constData()) << method.second;
}

const QByteArray other_program_bytes = "another program's file";
// Counts files the hook actually wrote in full; the test that installs the hook resets it first
// and expects exactly 1.
int other_program_files = 0;

// Another program that removes the placeholder and makes its own file at the
// name, as one that cleans up stray empty files and then saves would.
void replace_claim_with_own_file(int folder, const char* name)
{
    // If the placeholder is already gone, nothing is created and the count stays 0, which fails
    // the test that expects one file.
    if (::unlinkat(folder, name, 0) != 0)
        return;
    // O_EXCL makes the create fail if the move has already put something at the name, so this
    // never overwrites.
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Counted only when every byte was written, so a short write also fails the test.
    if (::write(fd, other_program_bytes.constData(), size_t(other_program_bytes.size())) ==
        ssize_t(other_program_bytes.size()))
        ++other_program_files;
    ::close(fd);
}
} // namespace

class tst_move_file_no_replace : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }
    // The 8-bit form from QFile::encodeName is what the POSIX calls below take.
    QByteArray native(const QString& name) const { return QFile::encodeName(path(name)); }

private slots:
    void init()
    {
        // Every test gets a fresh folder; replacing the pointer destroys the previous
        // QTemporaryDir, which removes that folder.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("elsewhere")));
        write_file(path("a.jpg"), "photo a");
        // elsewhere/real.jpg is the target of the links the tests make, so those links resolve.
        write_file(path("elsewhere/real.jpg"), "another file");
    }

    // Clears the hook even if a test failed before clearing it itself, so it cannot fire during a
    // later test.
    void cleanup() { ost::set_claim_made_hook(nullptr); }

    void free_name_moves_the_entry_data()
    {
        QTest::addColumn<int>("method");
        add_method_rows("free name");
    }

    void free_name_moves_the_entry()
    {
        QFETCH(int, method);
        const tree_snapshot before = snapshot_tree(dir->path());
        QCOMPARE(move(method, path("a.jpg"), path("b.jpg")), 0);
        // The whole tree, read with lstat, must equal the earlier snapshot with only the one entry
        // moved, so a copy left behind or an extra entry fails the row.
        QCOMPARE(snapshot_tree(dir->path()), moved_in_snapshot(before, "a.jpg", "b.jpg"));
    }

    void link_as_source_moves_the_link_itself_data()
    {
        QTest::addColumn<int>("method");
        add_method_rows("link as source");
    }

    void link_as_source_moves_the_link_itself()
    {
        QFETCH(int, method);
        // The snapshot compares lstat entries, so the link must arrive at the new name as a link,
        // not as a copy of real.jpg.
        QCOMPARE(::symlink("elsewhere/real.jpg", native("link.jpg").constData()), 0);
        const tree_snapshot before = snapshot_tree(dir->path());
        QCOMPARE(move(method, path("link.jpg"), path("moved.jpg")), 0);
        QCOMPARE(snapshot_tree(dir->path()), moved_in_snapshot(before, "link.jpg", "moved.jpg"));
    }

    void taken_name_fails_and_changes_nothing_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("kind");
        // Five kinds of occupant times four methods gives twenty rows.
        for (const char* kind : {"file", "dangling link", "link to a file", "folder", "FIFO"}) {
            for (const auto& method : methods)
                QTest::newRow(QByteArray(method.first).append(", ").append(kind).constData())
                    << method.second << QString::fromLatin1(kind);
        }
    }

    void taken_name_fails_and_changes_nothing()
    {
        QFETCH(int, method);
        QFETCH(QString, kind);
        const QByteArray target = native("b.jpg");
        if (kind == QLatin1String("file"))
            write_file(path("b.jpg"), "photo b");
        else if (kind == QLatin1String("dangling link"))
            QCOMPARE(::symlink("elsewhere/missing.jpg", target.constData()), 0);
        else if (kind == QLatin1String("link to a file"))
            QCOMPARE(::symlink("elsewhere/real.jpg", target.constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("b.jpg")));
        else
            QCOMPARE(::mkfifo(target.constData(), 0644), 0);
        // The occupant must count as present even when it is a dangling link, since existence
        // follows lstat.
        QVERIFY(ost::path_entry_exists(path("b.jpg")));
        const tree_snapshot before = snapshot_tree(dir->path());

        // Every method must refuse every kind of occupant, including a dangling link and a FIFO,
        // and leave the tree byte for byte as it was.
        QCOMPARE(move(method, path("a.jpg"), path("b.jpg")), EEXIST);
        QCOMPARE(snapshot_tree(dir->path()), before);
    }

    void missing_source_fails_data()
    {
        QTest::addColumn<int>("method");
        add_method_rows("missing source");
    }

    void missing_source_fails()
    {
        QFETCH(int, method);
        const tree_snapshot before = snapshot_tree(dir->path());
        // The missing source must also leave no placeholder at the new name.
        QCOMPARE(move(method, path("gone.jpg"), path("b.jpg")), ENOENT);
        QCOMPARE(snapshot_tree(dir->path()), before);
    }

    // Another program creates entries at the names the moves are about to
    // take and removes them again by name, as a program keeping its own
    // temporaries would. It must never remove a photo: a move either fails,
    // leaving the photo at its old name, or the photo is at its new name.
    void racing_program_never_loses_a_file_data()
    {
        QTest::addColumn<int>("method");
        // Only the three single methods race; the fallback row is left out.
        for (const auto& method : methods)
            if (method.second != fallback)
                QTest::newRow(method.first) << method.second;
    }

    void racing_program_never_loses_a_file()
    {
        QFETCH(int, method);
        const int count = 600;
        // 600 photos over 32 rounds gives 19,200 target names, each used once.
        const int rounds = 32;
        const QString folder = path("race");
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("race")));
        auto old_name = [&](int i) { return folder + QStringLiteral("/DSC%1.JPG").arg(i); };
        auto new_name = [&](int round, int i) { return folder + QStringLiteral("/r%1_%2.jpg").arg(round).arg(i); };
        // Fixed before the other program starts, which reads them.
        QVector<QByteArray> targets;
        for (int round = 0; round < rounds; ++round)
            for (int i = 0; i < count; ++i)
                targets << QFile::encodeName(new_name(round, i));
        // The current name of each photo; an empty entry marks one already counted as lost so it
        // is skipped from then on.
        QVector<QString> where(count);
        for (int i = 0; i < count; ++i) {
            where[i] = old_name(i);
            write_file(where[i], "photo " + QByteArray::number(i));
        }

        std::atomic<bool> done{false};
        // Publishes which name the main thread is about to move to; -1 means no move is under way
        // and the other thread skips its turn.
        std::atomic<int> next_target{-1};
        std::atomic<long> created{0};
        // Bounded whatever the moves do: by attempts and by time.
        std::thread other([&] {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (long attempt = 0; attempt < 20000000 && !done.load(); ++attempt) {
                // The clock is read only once every 1024 attempts, and attempts are capped at
                // twenty million as well.
                if ((attempt & 1023) == 0 && std::chrono::steady_clock::now() > give_up)
                    break;
                const int index = next_target.load();
                if (index < 0)
                    continue;
                const QByteArray& target = targets[index];
                // The other program only creates a fresh entry here; if the name is already taken,
                // for instance by the moved photo, O_EXCL makes this fail and it leaves the name
                // alone.
                const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0)
                    continue;
                ::close(fd);
                ::unlink(target.constData());
                ++created;
            }
        });

        int lost = 0;
        int moved = 0;
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < count; ++i) {
                if (where[i].isEmpty())
                    continue;
                const QString target = new_name(round, i);
                next_target.store(round * count + i);
                // A refused move is allowed; the photo stays under its old name and is tried again
                // with next round's name.
                if (move(method, where[i], target) == 0) {
                    where[i] = target;
                    ++moved;
                }
                // Reset after each move so the other thread never creates at a name whose move has
                // already finished.
                next_target.store(-1);
            }
            // Between rounds the other program is idle: every photo must be
            // where its moves say, whole.
            for (int i = 0; i < count; ++i) {
                QFile file(where[i]);
                if (!where[i].isEmpty() &&
                    (!file.open(QIODevice::ReadOnly) || file.readAll() != "photo " + QByteArray::number(i))) {
                    // A photo missing or with the wrong content is counted once and cleared so
                    // later rounds skip it.
                    ++lost;
                    where[i].clear();
                }
            }
        }
        done.store(true);
        // Joined before any assertion, since the thread captures these locals by reference and a
        // failing QCOMPARE returns from the function.
        other.join();
        qInfo("%d moves, %d lost, %ld entries made by the other program", moved, lost, created.load());

        QCOMPARE(lost, 0);
        // No placeholder is left behind: only the photos remain.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 count);
        // Guards against a pass where every move was refused.
        QVERIFY(moved > 0);
    }

    // Between the claim and its check another program puts its own file at
    // the new name: the move is refused and both files stay as they were.
    void file_made_at_the_claimed_name_is_never_replaced()
    {
        other_program_files = 0;
        // The hook runs after the placeholder is made and before the move checks it, getting the
        // folder descriptor and the name.
        ost::set_claim_made_hook(replace_claim_with_own_file);
        const int error = move(int(ost::no_replace_method::claimed_rename), path("a.jpg"), path("b.jpg"));
        ost::set_claim_made_hook(nullptr);
        QCOMPARE(other_program_files, 1);

        // The move must notice the placeholder is no longer its own and refuse instead of renaming
        // over the other program's file.
        QCOMPARE(error, EEXIST);
        QFile photo(path("a.jpg"));
        QVERIFY(photo.open(QIODevice::ReadOnly));
        QCOMPARE(photo.readAll(), QByteArray("photo a"));
        QFile other(path("b.jpg"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), other_program_bytes);
        // Exactly these two files remain, so no placeholder was left either.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList({"a.jpg", "b.jpg"}));
    }

    // The folder is renamed and a link to another folder put at its path
    // while it is held open: moves through the handle stay in the held folder.
    void moves_through_a_handle_stay_in_the_folder_it_holds_data()
    {
        QTest::addColumn<int>("method");
        add_method_rows("swapped folder");
    }

    void moves_through_a_handle_stay_in_the_folder_it_holds()
    {
        QFETCH(int, method);
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("photos")));
        write_file(path("photos/a.jpg"), "the user's photo");
        write_file(path("elsewhere/a.jpg"), "someone else's photo");
        const ost::folder_handle folder(path("photos"));
        QVERIFY(folder.is_open());
        // The handle's identity must match the folder its path named when it was opened.
        QCOMPARE(folder.identity(), ost::folder_identity_of(path("photos")));

        QCOMPARE(::rename(native("photos").constData(), native("moved").constData()), 0);
        // After the rename and the link, the path "photos" leads to elsewhere, which also holds an
        // a.jpg, so a move resolved by path would take the wrong file.
        QCOMPARE(::symlink("elsewhere", native("photos").constData()), 0);
        QVERIFY(ost::folder_identity_of(path("photos")) != folder.identity());
        QCOMPARE(ost::folder_identity_of(path("moved")), folder.identity());
        // The held descriptor still reaches the user's photo under the folder's new name.
        QVERIFY(ost::path_entry_exists_at(folder.descriptor(), QStringLiteral("a.jpg")));
        const tree_snapshot before = snapshot_tree(dir->path());

        const int error = method == fallback
            ? ost::move_file_no_replace_at(folder.descriptor(), QStringLiteral("a.jpg"), folder.descriptor(),
                                           QStringLiteral("b.jpg"))
            : ost::move_file_no_replace_at(folder.descriptor(), QStringLiteral("a.jpg"), folder.descriptor(),
                                           QStringLiteral("b.jpg"), ost::no_replace_method(method));
        QCOMPARE(error, 0);
        // Only moved/a.jpg may change; elsewhere/a.jpg, reachable through the link, must be
        // untouched.
        QCOMPARE(snapshot_tree(dir->path()), moved_in_snapshot(before, "moved/a.jpg", "moved/b.jpg"));
    }

    void folder_handles_follow_links_and_refuse_non_folders()
    {
        QCOMPARE(::symlink("elsewhere", native("linked").constData()), 0);
        const ost::folder_handle linked(path("linked"));
        QVERIFY(linked.is_open());
        // Opening follows a link, so the handle holds the folder the link points to.
        QCOMPARE(linked.identity(), ost::folder_identity_of(path("elsewhere")));

        const ost::folder_handle file(path("a.jpg"));
        QVERIFY(!file.is_open());
        // A regular file is refused with ENOTDIR and its path has no valid identity.
        QCOMPARE(file.error(), ENOTDIR);
        QVERIFY(!ost::folder_identity_of(path("a.jpg")).valid);
        const ost::folder_handle missing(path("none"));
        QCOMPARE(missing.error(), ENOENT);
        QVERIFY(!ost::folder_identity_of(path("none")).valid);
        // Two invalid identities compare unequal, so a failed handle never matches a path that
        // cannot be resolved.
        QVERIFY(missing.identity() != ost::folder_identity_of(path("none")));
    }

    // rename(2) refuses to put a folder over the placeholder file.
    void failed_move_leaves_no_placeholder()
    {
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
        write_file(path("folder/inside.jpg"), "inside");
        const tree_snapshot before = snapshot_tree(dir->path());
        // ENOTDIR is returned and the snapshot is unchanged, so the placeholder made before the
        // rename was removed again.
        QCOMPARE(move(int(ost::no_replace_method::claimed_rename), path("folder"), path("b.jpg")), ENOTDIR);
        QCOMPARE(snapshot_tree(dir->path()), before);
    }

    void existence_has_lstat_semantics()
    {
        QVERIFY(!ost::path_entry_exists(path("none.jpg")));
        // An empty path reports no entry.
        QVERIFY(!ost::path_entry_exists(QString()));
        QCOMPARE(::symlink("elsewhere/missing.jpg", native("dangling.jpg").constData()), 0);
        QVERIFY(!QFileInfo::exists(path("dangling.jpg")));
        // QFileInfo::exists follows the dangling link and says no, while path_entry_exists looks
        // at the link itself and says yes.
        QVERIFY(ost::path_entry_exists(path("dangling.jpg")));
        QVERIFY(ost::path_entry_exists(path("elsewhere")));
    }
};

QTEST_GUILESS_MAIN(tst_move_file_no_replace)
#include "tst_move_file_no_replace.moc"
