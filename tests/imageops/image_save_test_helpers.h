#pragma once

// Fixtures of the image save suites: small and large test images, files read
// and written whole, and saves run in child processes that can be killed,
// stopped at a step or made another user.

// Local
#include "image_ops_test_helpers.h"
#include "ost/imageops/image_save.h"
#include "process_movement.h"

// Qt
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>
#include <QString>
#include <QThread>
#include <QtTest>

// POSIX
#include <csignal>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Who a child process runs as: an ordinary user and the groups it belongs to.
struct user
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

inline bool become(const user& who)
{
    return ::setgroups(who.groups.size(), who.groups.data()) == 0 && ::setgid(who.gid) == 0 && ::setuid(who.uid) == 0;
}

inline bgra_image gradient(int w, int h)
{
    bgra_image image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            set_pixel_bytes(image, x, y,
                            {static_cast<unsigned char>(x * 9), static_cast<unsigned char>(y * 13),
                             static_cast<unsigned char>(x + y), 255});
    return image;
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Runs body in a child process and gives its exit code, -1 when the child died.
inline int in_child(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Caps the size of any file this process writes (a full disk without privileges).
inline bool limit_file_size(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit size_limit;
    if (::getrlimit(RLIMIT_FSIZE, &size_limit) != 0)
        return false;
    size_limit.rlim_cur = limit;
    return ::setrlimit(RLIMIT_FSIZE, &size_limit) == 0;
}

inline int warnings_pipe = -1;
inline void warnings_to_pipe(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QByteArray line = message.toUtf8() + '\n';
    (void)!::write(warnings_pipe, line.constData(), std::size_t(line.size()));
}

// What is left to read from fd, as text; fd is closed.
inline QString read_to_end(int fd)
{
    QByteArray text;
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0)
        text.append(block, int(got));
    ::close(fd);
    return QString::fromUtf8(text);
}

// Runs the save in a child process and gives its result: 1 saved, 0 refused,
// -1 the child died. limit > 0 caps the size of any file the child writes;
// as, when given, makes the child that user; warnings, when given, receives
// what the child printed.
inline int save_in_child(const std::function<bool()>& save, rlim_t limit, const user* as = nullptr,
                         QString* warnings = nullptr)
{
    int ends[2] = {-1, -1};
    if (warnings && ::pipe(ends) != 0)
        return -1;
    const int result = in_child([&] {
        if (warnings) {
            ::close(ends[0]);
            warnings_pipe = ends[1];
            qInstallMessageHandler(warnings_to_pipe);
        }
        if (limit > 0 && !limit_file_size(limit))
            return 3;
        if (as && !become(*as))
            return 4;
        return save() ? 1 : 0;
    });
    if (warnings) {
        ::close(ends[1]);
        *warnings = read_to_end(ends[0]);
    }
    return result;
}

// Saves image over path (no metadata) in a child killed once the save reaches
// step; gives what save_in_child gives (-1 for the kill).
inline int save_killed_at(const bgra_image& image, const QString& path, ost::detail::rewrite_step step)
{
    return save_in_child(
        [&] {
            ost::detail::set_rewrite_step_hook([step](ost::detail::rewrite_step reached) {
                if (reached == step)
                    ::raise(SIGKILL);
            });
            return image.save(path, QString(), -1, 0, false, false, true);
        },
        0);
}

inline struct stat stat_of(const QString& path)
{
    struct stat info = {};
    (void)::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Noise does not compress: its PNG and TIFF files are about as large as the pixels.
inline bgra_image noise(int w, int h)
{
    return random_image<bgra_image>(w, h, 7);
}

// Starts body in a child process; exit_code_of then gives its exit code.
inline pid_t start_child(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    return child;
}

// The child's exit code once it has ended, -1 when it died.
inline int exit_code_of(pid_t child)
{
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Whether the child has ended; it is left to exit_code_of.
inline bool has_ended(pid_t child)
{
    siginfo_t info = {};
    return ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// The child's exit code once it has ended; -1 when it died, -2 when it stood
// still for ms milliseconds on end (a slow child on a loaded machine moves)
// and has been killed.
inline int exit_code_within(pid_t child, int ms)
{
    if (child <= 0)
        return -1;
    process_movement movement(child);
    while (!has_ended(child) && movement.still_for() < ms)
        QThread::msleep(2);
    if (has_ended(child))
        return exit_code_of(child);
    ::kill(child, SIGKILL);
    (void)exit_code_of(child);
    return -2;
}

// A pipe through which saves in child processes say that they have started
// to wait for their photo's lock.
struct lock_wait_signal
{
    int ends[2] = {-1, -1};
    lock_wait_signal() { QVERIFY(::pipe(ends) == 0); }
    lock_wait_signal(const lock_wait_signal&) = delete;
    lock_wait_signal& operator=(const lock_wait_signal&) = delete;
    ~lock_wait_signal()
    {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    // In a child, before its save: that save reports its wait.
    void report_in_child() const
    {
        const int out = ends[1];
        ost::detail::set_rewrite_step_hook([out](ost::detail::rewrite_step step) {
            const char byte = 1;
            if (step == ost::detail::rewrite_step::lock_waited)
                (void)!::write(out, &byte, 1);
        });
    }
    // In the parent: whether a save reported its wait within ms milliseconds.
    bool seen_within(int ms) const
    {
        pollfd wanted{ends[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&wanted, 1, ms) == 1 && ::read(ends[0], &byte, 1) == 1;
    }
};

// The variable that names the case a fresh process of a suite runs.
inline const char fresh_case_variable[] = "OST_TEST_CASE";

// Runs the suite's own program again with fresh_case_variable set to name and
// photo as its one argument, for a case that starts threads: the thread
// sanitizer allows no new thread in a forked child of a process with threads.
// Gives its exit code, or -1 when it died or stood still for a long while.
inline int in_fresh_process(const QString& name, const QString& photo)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(fresh_case_variable), name);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {photo});
    if (!finish_unless_stuck(process))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
