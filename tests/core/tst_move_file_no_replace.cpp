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

// POSIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int fallback = -1; // the public function with every fallback

void write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

int move(int method, const QString& old_path, const QString& new_path)
{
    if (method == fallback)
        return ost::move_file_no_replace(old_path, new_path);
    return ost::move_file_no_replace(old_path, new_path, ost::no_replace_method(method));
}

const QList<QPair<const char*, int>> methods{{"renameat2", int(ost::no_replace_method::rename_noreplace)},
                                             {"link and unlink", int(ost::no_replace_method::link_unlink)},
                                             {"lstat and rename", int(ost::no_replace_method::checked_rename)},
                                             {"with fallbacks", fallback}};

void add_method_rows(const char* name_suffix)
{
    for (const auto& method : methods)
        QTest::newRow(QByteArray(method.first).append(", ").append(name_suffix).constData()) << method.second;
}
} // namespace

class tst_move_file_no_replace : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }
    QByteArray native(const QString& name) const { return QFile::encodeName(path(name)); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("elsewhere")));
        write_file(path("a.jpg"), "photo a");
        write_file(path("elsewhere/real.jpg"), "another file");
    }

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
        QCOMPARE(::symlink("elsewhere/real.jpg", native("link.jpg").constData()), 0);
        const tree_snapshot before = snapshot_tree(dir->path());
        QCOMPARE(move(method, path("link.jpg"), path("moved.jpg")), 0);
        QCOMPARE(snapshot_tree(dir->path()), moved_in_snapshot(before, "link.jpg", "moved.jpg"));
    }

    void taken_name_fails_and_changes_nothing_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("kind");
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
        QVERIFY(ost::path_entry_exists(path("b.jpg")));
        const tree_snapshot before = snapshot_tree(dir->path());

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
        QCOMPARE(move(method, path("gone.jpg"), path("b.jpg")), ENOENT);
        QCOMPARE(snapshot_tree(dir->path()), before);
    }

    void existence_has_lstat_semantics()
    {
        QVERIFY(!ost::path_entry_exists(path("none.jpg")));
        QVERIFY(!ost::path_entry_exists(QString()));
        QCOMPARE(::symlink("elsewhere/missing.jpg", native("dangling.jpg").constData()), 0);
        QVERIFY(!QFileInfo::exists(path("dangling.jpg")));
        QVERIFY(ost::path_entry_exists(path("dangling.jpg")));
        QVERIFY(ost::path_entry_exists(path("elsewhere")));
    }
};

QTEST_GUILESS_MAIN(tst_move_file_no_replace)
#include "tst_move_file_no_replace.moc"
