// A save and the processes forked while it runs: a child keeps none of the
// save's locks, and ExifTool's child does not outlive a program killed while
// it starts.

// Local
#include "image_save_test_helpers.h"
#include "ost/exiftool/exiftool.h"

// Qt
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// POSIX
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>

namespace
{
const char killed_start_variable[] = "OST_TEST_KILLED_AT_EXIFTOOL_FORK";
const char pid_pipe_variable[] = "OST_TEST_CHILD_PID_PIPE";

// The pipe the child of this process's next fork writes its pid to.
int pid_pipe = -1;

void tell_pid_in_child()
{
    const pid_t pid = ::getpid();
    (void)!::write(pid_pipe, &pid, sizeof pid);
}

void die_in_parent()
{
    ::kill(::getpid(), SIGKILL);
}

// A fresh process of this suite: saves over photo with its metadata, and is
// killed the moment the fork that starts ExifTool returns in it, while Qt's
// child still waits for its word. That child's pid goes to the pipe.
int save_killed_at_exiftools_fork(const QString& photo)
{
    pid_pipe = qEnvironmentVariableIntValue(pid_pipe_variable);
    if (::pthread_atfork(nullptr, die_in_parent, tell_pid_in_child) != 0)
        return 3;
    return gradient(50, 30).save(photo, QString(), -1, 0, false, false, false) ? 1 : 2;
}

// Whether the child is reaped (it has ended) before it has stood still for a
// long while; else it is killed and false given. The ExifTool child of a
// program killed while it starts ends at once, or sleeps for ever.
bool reaped_unless_stuck(pid_t child)
{
    process_movement movement(child);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (movement.still_for() >= stuck_after_ms) {
            ::kill(child, SIGKILL);
            (void)::waitpid(child, &status, 0);
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// One-shot signal between two threads.
struct thread_event
{
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    void raise()
    {
        std::lock_guard<std::mutex> lock(mutex);
        set = true;
        changed.notify_all();
    }
    bool wait_for(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set; });
    }
};

// Whether another open file of path gets the exclusive lock now (it is let go at once).
bool lockable(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// A fresh process of this suite (the thread sanitizer allows no new thread in
// a forked child of a process with threads): one thread saves over photo and
// stops at its temporary, the main thread forks a child that sleeps, checks
// that the save still holds its lock, lets it finish, then saves again with a
// 3 s bound. 1: all held; 2: the first save did not stop at its temporary;
// 3: the save lost its lock at the fork; 4: the first save failed; 5: the
// next save had to wait; 6: the next save was refused; 7: no fork.
int save_while_a_forked_child_sleeps(const QString& path)
{
    thread_event stopped;
    thread_event go_on;
    std::atomic<bool> next_waited{false};
    std::atomic<bool> first_done{false};
    ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
        if (step == ost::detail::rewrite_step::lock_waited)
            next_waited = true;
        if (step == ost::detail::rewrite_step::temporary_made && !first_done) {
            stopped.raise();
            (void)go_on.wait_for(slow_work_ms);
        }
    });
    bool first_saved = false;
    std::thread first([&] {
        first_saved = gradient(45, 30).save(path, QString(), -1, 0, false, false, true);
        first_done = true;
    });
    if (!stopped.wait_for(slow_work_ms)) {
        go_on.raise();
        first.join();
        return 2;
    }
    int asleep[2] = {-1, -1};
    if (::pipe(asleep) != 0)
        return 7;
    const pid_t sleeper = ::fork();
    if (sleeper == 0) {
        // Sleeps until its parent closes the pipe's other end.
        ::close(asleep[1]);
        char byte = 0;
        (void)!::read(asleep[0], &byte, 1);
        ::_exit(0);
    }
    ::close(asleep[0]);
    const bool kept = !lockable(path);
    go_on.raise();
    first.join();
    ost::detail::set_lock_wait_limit(3000);
    const bool next_saved = gradient(50, 30).save(path, QString(), -1, 0, false, false, true);
    ::close(asleep[1]);
    (void)::waitpid(sleeper, nullptr, 0);
    if (sleeper < 0)
        return 7;
    if (!kept)
        return 3;
    if (!first_saved)
        return 4;
    if (next_waited)
        return 5;
    return next_saved ? 1 : 6;
}
}

class tst_image_save_fork : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
    QStringList listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanupTestCase() { ost::exiftool::shutdown(); }
    void cleanup()
    {
        for (const QString& name : listing())
            QFile::remove(file(name));
    }

    void child_forked_mid_save_holds_no_lock_data();
    void child_forked_mid_save_holds_no_lock();
    void program_killed_while_exiftool_starts_leaves_no_process();
};

void tst_image_save_fork::child_forked_mid_save_holds_no_lock_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("a photo with one link (replaced)") << false;
    QTest::newRow("a hard-linked photo (rewritten in place)") << true;
}

// A thread saves and stops at its temporary; another forks a child that
// sleeps. The save keeps its lock; once it is done, the next save of the
// photo finds it free, though the child still lives.
void tst_image_save_fork::child_forked_mid_save_holds_no_lock()
{
    QFETCH(bool, linked);
    const QString path = file("photo.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(file("link.png")).constData()), 0);

    const int result = in_fresh_process(QStringLiteral("forked-child"), path);
    QCOMPARE(result, 1);
    QCOMPARE(QImage(path).size(), QSize(50, 30));
    QCOMPARE(listing(), linked ? (QStringList{"link.png", "photo.png"}) : QStringList{"photo.png"});
    if (linked)
        QCOMPARE(stat_of(path).st_ino, stat_of(file("link.png")).st_ino);
}

// The program is killed the moment the fork that starts ExifTool returns,
// before Qt's child has its word to go on: that child must not sleep on for
// ever holding the save's locks.
void tst_image_save_fork::program_killed_while_exiftool_starts_leaves_no_process()
{
    const QString path = file("photo.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    int pids[2] = {-1, -1};
    QVERIFY(::pipe(pids) == 0);
    // An in-between process adopts the orphaned ExifTool child, so that its end can be seen.
    const int result = in_child([&]() -> int {
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
            return 10;
        const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray photo = QFile::encodeName(path);
        const QByteArray pipe_end = QByteArray::number(pids[1]);
        const pid_t saver = ::fork();
        if (saver == 0) {
            ::setenv(killed_start_variable, photo.constData(), 1);
            ::setenv(pid_pipe_variable, pipe_end.constData(), 1);
            ::execl(program.constData(), program.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pids[1]);
        int status = 0;
        if (saver < 0 || ::waitpid(saver, &status, 0) != saver)
            return 11;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return 12; // not killed at the fork
        pid_t exiftool_child = -1;
        if (::read(pids[0], &exiftool_child, sizeof exiftool_child) != ssize_t(sizeof exiftool_child))
            return 13;
        return reaped_unless_stuck(exiftool_child) ? 1 : 2;
    });
    ::close(pids[1]);
    ::close(pids[0]);
    QCOMPARE(result, 1);

    // Nothing holds the photo any more: the next save saves, and takes away
    // the temporary the killed save left.
    QString warnings;
    const int saved = save_in_child(
        [&] {
            ost::detail::set_lock_wait_limit(5000);
            return gradient(60, 30).save(path, QString(), -1, 0, false, false, true);
        },
        0, nullptr, &warnings);
    QVERIFY2(saved == 1, qPrintable(warnings));
    QCOMPARE(QImage(path).size(), QSize(60, 30));
    QCOMPARE(listing(), QStringList{"photo.png"});
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(killed_start_variable))
        return save_killed_at_exiftools_fork(qEnvironmentVariable(killed_start_variable));
    if (qEnvironmentVariable(fresh_case_variable) == QLatin1String("forked-child") && argc == 2)
        return save_while_a_forked_child_sleeps(QFile::decodeName(argv[1]));
    tst_image_save_fork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_image_save_fork.moc"
