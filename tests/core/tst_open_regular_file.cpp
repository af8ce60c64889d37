// Opening a user's file never blocks and takes only regular files.

// Toolkit
#include "test_patience.h"
#include "ost/core/open_regular_file.h"

// Qt
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <chrono>
#include <functional>
#include <future>
#include <thread>

// POSIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs open on a thread of its own and tells whether it ended in time. One
// that waits for a FIFO's writer is then released by opening the FIFO's other
// end, so that an open that blocks fails the row instead of hanging the suite.
bool ends_in_time(const std::function<void()>& open, const QString& fifo)
{
    // slow_work_ms sets the wait, used once for the open and once more after releasing it.
    const auto deadline = std::chrono::milliseconds(slow_work_ms);
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    // The thread captures by reference, so every path below joins it before returning, and qFatal
    // ends the process instead.
    std::thread opener([&] {
        open();
        ended.set_value();
    });
    if (end.wait_for(deadline) == std::future_status::ready) {
        opener.join();
        return true;
    }
    // Opening the write end with O_NONBLOCK completes at once when a reader is waiting and lets
    // that reader's blocking open return; with no FIFO there is nothing to release.
    const int writer =
        fifo.isEmpty() ? -1 : ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (end.wait_for(deadline) != std::future_status::ready)
        qFatal("An open blocks and nothing can release it");
    opener.join();
    // The writer is closed only after the join, so the open under test has already returned.
    if (writer >= 0)
        ::close(writer);
    return false;
}
} // namespace

class tst_open_regular_file : public QObject
{
    Q_OBJECT

private slots:
    void refuses_what_is_not_a_regular_file_data();
    void refuses_what_is_not_a_regular_file();
    void reads_a_regular_file_through_a_link();
};

void tst_open_regular_file::refuses_what_is_not_a_regular_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected_error");
    // Every existing entry that is not a regular file gives EINVAL, and a missing name or a
    // dangling link gives ENOENT.
    QTest::newRow("fifo without a writer") << "fifo" << EINVAL;
    QTest::newRow("folder") << "folder" << EINVAL;
    QTest::newRow("character device") << "device" << EINVAL;
    QTest::newRow("link to a fifo") << "link to fifo" << EINVAL;
    QTest::newRow("missing") << "missing" << ENOENT;
    QTest::newRow("dangling link") << "dangling" << ENOENT;
}

void tst_open_regular_file::refuses_what_is_not_a_regular_file()
{
    QFETCH(QString, kind);
    QFETCH(int, expected_error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath("photo.jpg");
    const QByteArray encoded = QFile::encodeName(path);
    QString fifo;
    // For "link to fifo", photo.jpg becomes a link to the FIFO, and fifo stays set so ends_in_time
    // can still release a blocked open.
    if (kind == "fifo" || kind == "link to fifo") {
        fifo = dir.filePath("fifo.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == "fifo")
            path = fifo;
        else
            QCOMPARE(::symlink("fifo.jpg", encoded.constData()), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("photo.jpg"));
    } else if (kind == "device") {
        // /dev/null is a character device present on the systems these tests run on.
        path = "/dev/null";
    } else if (kind == "dangling") {
        QCOMPARE(::symlink("gone.jpg", encoded.constData()), 0);
    }

    int error = 0;
    // Starting at 0 means the -1 checked below must come from the call itself.
    int fd = 0;
    QVERIFY2(ends_in_time([&] { fd = ost::open_regular_file(path, &error); }, fifo), "the open blocked");
    QCOMPARE(fd, -1);
    QCOMPARE(error, expected_error);
    QFile file;
    error = 0;
    // Starting at true means false can only come from the call.
    bool opened = true;
    QVERIFY2(ends_in_time([&] { opened = ost::open_regular_file(file, path, &error); }, fifo), "the open blocked");
    QVERIFY(!opened);
    QCOMPARE(error, expected_error);
    QVERIFY(!file.isOpen());
    // The test without opening must agree with both opening forms for every kind.
    QVERIFY(!ost::is_regular_file(path));
}

void tst_open_regular_file::reads_a_regular_file_through_a_link()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photo.jpg");
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("pixels");
    }
    const QString link = dir.filePath("link.jpg");
    QCOMPARE(::symlink("photo.jpg", QFile::encodeName(link).constData()), 0);

    QFile file;
    // Starting at -1 means the call must write 0 on success.
    int error = -1;
    QVERIFY(ost::open_regular_file(file, link, &error));
    QCOMPARE(error, 0);
    QCOMPARE(file.readAll(), QByteArray("pixels"));
    QVERIFY(ost::is_regular_file(link));

    // The descriptor form on the file itself; the read returns 6 bytes, the length of "pixels",
    // even though the buffer holds 16.
    const int fd = ost::open_regular_file(path, &error);
    QVERIFY(fd >= 0);
    char buffer[16] = {};
    QCOMPARE(::read(fd, buffer, sizeof buffer), ssize_t(6));
    ::close(fd);
}

QTEST_GUILESS_MAIN(tst_open_regular_file)
#include "tst_open_regular_file.moc"
