// Saves of one photo one after the other: the lock a save holds, how long
// another waits for it, and what it saves once it has it.

// Local
#include "image_save_test_helpers.h"
#include "ost/exiftool/exiftool.h"
#include "ost/imageops/save_locks.h"

// Qt
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// STL
#include <atomic>
#include <thread>

// POSIX
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>

namespace
{
// Opens path for reading, or -1.
int open_for_reading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

const char nested_save_variable[] = "OST_TEST_NESTED_SAVE_PHOTO";
const char nested_warnings_variable[] = "OST_TEST_NESTED_SAVE_WARNINGS";

// Saves over photo with its metadata, and from the event loop that the
// metadata write runs, saves it again; the warnings go to the file named
// warnings. 1: the first saved and the second was refused; 2: the second
// never ran; 3: both saved; 4: the first failed; 5: no warnings file.
int save_from_the_event_loop_of_a_save(const QString& photo, const QString& warnings)
{
    warnings_pipe = ::open(QFile::encodeName(warnings).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (warnings_pipe < 0)
        return 5;
    qInstallMessageHandler(warnings_to_pipe);
    const bgra_image first_image = gradient(50, 30);
    const bgra_image second_image = gradient(60, 30);
    int second = -1;
    QTimer::singleShot(0, [&] { second = second_image.save(photo, QString(), -1, 0, false, false, true) ? 1 : 0; });
    const bool first = first_image.save(photo, QString(), -1, 0, false, false, false);
    ost::exiftool::shutdown();
    if (!first)
        return 4;
    return second < 0 ? 2 : second == 0 ? 1 : 3;
}

// A photo held with an exclusive lock, and a save of a 30 x 10 image over it
// in a child process, once that save waits (or after a long while).
struct held_photo_save
{
    int held = -1;
    pid_t saver = -1;
    bool waited = false;
};

held_photo_save save_a_held_photo(const QString& path)
{
    held_photo_save started;
    started.held = open_for_reading(path);
    if (started.held < 0 || ::flock(started.held, LOCK_EX) != 0)
        return started;
    const lock_wait_signal waiting;
    started.saver = start_child([&] {
        // Else the lock would stay as long as the child has the description.
        ::close(started.held);
        waiting.report_in_child();
        return gradient(30, 10).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
    });
    started.waited = waiting.seen_within(slow_work_ms);
    return started;
}

QString warnings_of(const QStringList& lines, const QString& text)
{
    return lines.filter(text).join(QLatin1Char('\n'));
}

std::atomic<int> user_signals{0};
std::atomic<int> highest_signals{0};
std::atomic<int> taken_signals{0};

// A fresh process of this suite (the thread sanitizer allows no new thread in
// a forked child of a process with threads): with handlers of its own for
// SIGUSR1 and the highest real-time signal, a thread saves over photo and
// waits for the lock another open file holds, and gets both signals while it
// waits; then the program takes the deadline signal for itself and a save
// waits 1 s for a held lock. 1: as wanted; 2: no wait; 3: a handler missed
// its signal; 4: the first save failed; 5: the deadline signal is one of the
// program's; 6: the second save was not refused; 7: the program's handler got
// the deadline signal; 8: no lock to hold.
int wait_while_the_program_gets_signals(const QString& path)
{
    struct sigaction own = {};
    sigemptyset(&own.sa_mask);
    own.sa_flags = SA_RESTART;
    own.sa_handler = [](int) { ++user_signals; };
    ::sigaction(SIGUSR1, &own, nullptr);
    own.sa_handler = [](int) { ++highest_signals; };
    ::sigaction(SIGRTMAX, &own, nullptr);

    const int holder = open_for_reading(path);
    if (holder < 0 || ::flock(holder, LOCK_EX) != 0)
        return 8;
    std::atomic<bool> waiting{false};
    ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
        if (step == ost::detail::rewrite_step::lock_waited)
            waiting = true;
    });
    ost::detail::set_lock_wait_limit(120000);
    bool first_saved = false;
    std::thread saver([&] { first_saved = gradient(30, 10).save(path, QString(), -1, 0, false, false, true); });
    QDeadlineTimer quiet(slow_work_ms);
    while (!waiting && !quiet.hasExpired())
        QThread::msleep(1);
    if (!waiting) {
        ::close(holder);
        saver.join();
        return 2;
    }
    ::pthread_kill(saver.native_handle(), SIGUSR1);
    ::pthread_kill(saver.native_handle(), SIGRTMAX);
    // The handlers run at once; the thread sanitizer holds them back until the
    // wait ends, so the lock is let go after a while in any case, and the
    // handlers are counted once the save is done.
    const QDeadlineTimer handled(2000);
    while ((user_signals < 1 || highest_signals < 1) && !handled.hasExpired())
        QThread::msleep(1);
    ::close(holder);
    saver.join();
    if (user_signals != 1 || highest_signals != 1)
        return 3;
    if (!first_saved)
        return 4;
    const int deadline_signal = ost::save_locks::detail::deadline_signal();
    if (deadline_signal == SIGUSR1 || deadline_signal == SIGRTMAX)
        return 5;

    if (deadline_signal != 0) {
        own.sa_handler = [](int) { ++taken_signals; };
        ::sigaction(deadline_signal, &own, nullptr);
    }
    const int second_holder = open_for_reading(path);
    if (second_holder < 0 || ::flock(second_holder, LOCK_EX) != 0)
        return 8;
    ost::detail::set_lock_wait_limit(1000);
    const bool second_saved = gradient(40, 10).save(path, QString(), -1, 0, false, false, true);
    ::close(second_holder);
    if (second_saved)
        return 6;
    return taken_signals == 0 ? 1 : 7;
}

}

class tst_image_save_lock : public QObject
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

    void save_started_from_the_first_saves_event_loop_is_refused();
    void lock_held_too_long_refuses_the_save_data();
    void lock_held_too_long_refuses_the_save();
    void lock_let_go_lets_the_save_go_on();
    void photo_changed_while_the_save_waits_data();
    void photo_changed_while_the_save_waits();
    void many_saves_of_one_photo_at_once_all_save();
    void readers_lease_is_left_alone();
    void save_gets_its_turn_between_another_programs_saves();
    void programs_own_signals_are_left_alone();
};

void tst_image_save_lock::save_started_from_the_first_saves_event_loop_is_refused()
{
    const QString path = file("photo.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    QTemporaryDir beside;
    QVERIFY(beside.isValid());
    const QString warnings = beside.filePath(QStringLiteral("warnings.txt"));
    // A fresh process of this program, with an ExifTool worker of its own.
    QProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(nested_save_variable), path);
    environment.insert(QString::fromLatin1(nested_warnings_variable), warnings);
    saver.setProcessEnvironment(environment);
    saver.setProcessChannelMode(QProcess::ForwardedChannels);
    saver.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY2(finish_unless_stuck(saver), "the save run from the first save's event loop hangs");
    const QStringList lines = QString::fromUtf8(contents(warnings)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString said = lines.join(QLatin1Char('\n'));
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QVERIFY2(saver.exitCode() == 1, qPrintable(QStringLiteral("exit code %1\n%2").arg(saver.exitCode()).arg(said)));
    // Refused for what it is, at once: no wait for the lock its own thread holds.
    QVERIFY2(warnings_of(lines, QStringLiteral("save: cannot save ") + path + QStringLiteral(" - "))
                 .contains(QLatin1String("a save of it is already running on this thread")),
             qPrintable(said));
    QVERIFY2(lines.filter(QStringLiteral("save: waiting for ") + path).isEmpty(), qPrintable(said));
    QCOMPARE(QImage(path).size(), QSize(50, 30));
    QCOMPARE(listing(), QStringList{"photo.png"});
}

void tst_image_save_lock::lock_held_too_long_refuses_the_save_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("another program's exclusive lock") << QStringLiteral("exclusive");
    QTest::newRow("another program's shared lock") << QStringLiteral("shared");
    QTest::newRow("a lock through another hard link") << QStringLiteral("link");
    QTest::newRow("a stopped save") << QStringLiteral("stopped save");
}

void tst_image_save_lock::lock_held_too_long_refuses_the_save()
{
    QFETCH(QString, holder);
    const QString path = file("photo.png");
    const QString link = file("link.png");
    write_bytes(path, "old photo");
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    pid_t stopped = -1;
    int held = -1;
    if (holder == QLatin1String("stopped save")) {
        int reached[2] = {-1, -1};
        QVERIFY(::pipe(reached) == 0);
        stopped = start_child([&] {
            ost::detail::set_rewrite_step_hook([&](ost::detail::rewrite_step step) {
                const char byte = 1;
                if (step == ost::detail::rewrite_step::temporary_made && ::write(reached[1], &byte, 1) == 1)
                    ::raise(SIGSTOP);
            });
            return gradient(20, 10).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
        });
        ::close(reached[1]);
        char byte = 0;
        QCOMPARE(::read(reached[0], &byte, 1), ssize_t(1));
        ::close(reached[0]);
    } else {
        held = open_for_reading(holder == QLatin1String("link") ? link : path);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, holder == QLatin1String("shared") ? LOCK_SH : LOCK_EX), 0);
    }

    int ends[2] = {-1, -1};
    QVERIFY(::pipe(ends) == 0);
    const pid_t saver = start_child([&] {
        if (held >= 0)
            ::close(held);
        ::close(ends[0]);
        warnings_pipe = ends[1];
        qInstallMessageHandler(warnings_to_pipe);
        ost::detail::set_lock_wait_limit(1500);
        return gradient(30, 10).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
    });
    ::close(ends[1]);
    const int result = exit_code_within(saver, 30000);
    const QStringList lines = read_to_end(ends[0]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    if (held >= 0)
        ::close(held);
    int stopped_result = 1;
    if (stopped > 0) {
        ::kill(stopped, SIGCONT);
        stopped_result = exit_code_within(stopped, 30000);
    }
    QCOMPARE(result, 0);
    QCOMPARE(lines.filter(QStringLiteral("waiting for ") + path).size(), 1);
    QVERIFY2(warnings_of(lines, QStringLiteral("cannot save ") + path).contains(QLatin1String("held it locked")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    if (stopped > 0) {
        QCOMPARE(stopped_result, 1);
        QCOMPARE(QImage(path).size(), QSize(20, 10));
    } else {
        QCOMPARE(contents(path), QByteArray("old photo"));
    }
    QCOMPARE(stat_of(path).st_ino, stat_of(link).st_ino);
    QCOMPARE(listing(), (QStringList{"link.png", "photo.png"}));
}

void tst_image_save_lock::lock_let_go_lets_the_save_go_on()
{
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const held_photo_save started = save_a_held_photo(path);
    QThread::sleep(3);
    ::close(started.held);
    QVERIFY(started.waited);
    QCOMPARE(exit_code_within(started.saver, 60000), 1);
    QCOMPARE(QImage(path).size(), QSize(30, 10));
    QCOMPARE(listing(), QStringList{"photo.png"});
}

void tst_image_save_lock::photo_changed_while_the_save_waits_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed away") << QStringLiteral("renamed");
    QTest::newRow("deleted") << QStringLiteral("deleted");
    // The file now under the name has two links: it is rewritten in place,
    // its links kept, as the re-check after the lock finds.
    QTest::newRow("replaced by a file with a second link") << QStringLiteral("linked file");
}

void tst_image_save_lock::photo_changed_while_the_save_waits()
{
    QFETCH(QString, change);
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const held_photo_save started = save_a_held_photo(path);
    const QByteArray encoded = QFile::encodeName(path);
    if (change == QLatin1String("renamed")) {
        QCOMPARE(::rename(encoded.constData(), QFile::encodeName(file("elsewhere.png")).constData()), 0);
    } else if (change == QLatin1String("deleted")) {
        QCOMPARE(::unlink(encoded.constData()), 0);
    } else {
        write_bytes(file("new.png"), "another photo");
        QCOMPARE(::link(QFile::encodeName(file("new.png")).constData(),
                        QFile::encodeName(file("second-link.png")).constData()),
                 0);
        QCOMPARE(::rename(QFile::encodeName(file("new.png")).constData(), encoded.constData()), 0);
    }
    ::close(started.held);
    QVERIFY(started.waited);
    QCOMPARE(exit_code_within(started.saver, 60000), 1);
    QCOMPARE(QImage(path).size(), QSize(30, 10));
    if (change == QLatin1String("renamed")) {
        QCOMPARE(contents(file("elsewhere.png")), QByteArray("old photo"));
        QCOMPARE(listing(), (QStringList{"elsewhere.png", "photo.png"}));
    } else if (change == QLatin1String("deleted")) {
        QCOMPARE(listing(), QStringList{"photo.png"});
    } else {
        QCOMPARE(contents(file("second-link.png")), contents(path));
        QCOMPARE(stat_of(file("second-link.png")).st_ino, stat_of(path).st_ino);
        QCOMPARE(int(stat_of(path).st_nlink), 2);
        QCOMPARE(listing(), (QStringList{"photo.png", "second-link.png"}));
    }
}

void tst_image_save_lock::many_saves_of_one_photo_at_once_all_save()
{
    const QString path = file("photo.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    const int count = 15;
    // Each replaces the photo's file: every waiter finds a new one.
    std::vector<pid_t> savers;
    for (int i = 0; i < count; ++i) {
        savers.push_back(start_child([&, i] {
            ost::detail::set_rewrite_step_hook([](ost::detail::rewrite_step step) {
                if (step == ost::detail::rewrite_step::temporary_made)
                    QThread::msleep(100);
            });
            return gradient(41 + i, 30).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
        }));
    }
    int saved = 0;
    for (pid_t saver : savers)
        saved += exit_code_within(saver, 100000) == 1 ? 1 : 0;
    QCOMPARE(saved, count);
    const QSize size = QImage(path).size();
    QVERIFY2(size.height() == 30 && size.width() > 40 && size.width() <= 40 + count,
             qPrintable(QString::number(size.width())));
    QCOMPARE(listing(), QStringList{"photo.png"});
}

void tst_image_save_lock::readers_lease_is_left_alone()
{
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    // A broken lease is told with SIGIO, which would end the test.
    const auto old_handler = std::signal(SIGIO, SIG_IGN);
    const int reader = open_for_reading(path);
    QVERIFY(reader >= 0);
    QCOMPARE(::fcntl(reader, F_SETLEASE, F_RDLCK), 0);
    const pid_t saver = start_child([&] {
        ::close(reader);
        return gradient(30, 10).save(path, QString(), -1, 0, false, false, true) ? 1 : 0;
    });
    const int result = exit_code_within(saver, 60000);
    const int lease = ::fcntl(reader, F_GETLEASE);
    (void)::fcntl(reader, F_SETLEASE, F_UNLCK);
    ::close(reader);
    std::signal(SIGIO, old_handler);
    QCOMPARE(result, 1);
    QCOMPARE(lease, int(F_RDLCK));
    QCOMPARE(QImage(path).size(), QSize(30, 10));
}

// Another program saves the hard-linked photo again and again; a save through
// the other link queues for the lock and gets it between two of those saves,
// well within its bound.
void tst_image_save_lock::save_gets_its_turn_between_another_programs_saves()
{
    const QString path = file("photo.png");
    const QString link = file("link.png");
    QVERIFY(gradient(40, 30).save(path, QString(), -1, 0, false, false, true));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    int progress[2] = {-1, -1};
    int stop[2] = {-1, -1};
    QVERIFY(::pipe(progress) == 0 && ::pipe(stop) == 0);
    const pid_t looper = start_child([&] {
        ::close(progress[0]);
        ::close(stop[1]);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // Each save holds the lock 30 ms; between two, it is free a few microseconds only.
        ost::detail::set_rewrite_step_hook([](ost::detail::rewrite_step step) {
            if (step == ost::detail::rewrite_step::temporary_made)
                QThread::msleep(30);
        });
        const bgra_image image = gradient(45, 30);
        for (int round = 0; round < 5000; ++round) {
            if (!image.save(path, QString(), -1, 0, false, false, true))
                return 0;
            const char byte = 1;
            (void)!::write(progress[1], &byte, 1);
            pollfd stopped{stop[0], POLLIN, 0};
            if (::poll(&stopped, 1, 0) == 1)
                break;
        }
        return 1;
    });
    ::close(progress[1]);
    ::close(stop[0]);
    char byte = 0;
    QCOMPARE(::read(progress[0], &byte, 1), ssize_t(1));
    QString warnings;
    const int saved = save_in_child(
        [&] {
            ost::detail::set_lock_wait_limit(3000);
            return gradient(70, 30).save(link, QString(), -1, 0, false, false, true);
        },
        0, nullptr, &warnings);
    // The looper saves at least once more after the save through the link.
    QCOMPARE(::read(progress[0], &byte, 1), ssize_t(1));
    ::close(stop[1]);
    const int looped = exit_code_within(looper, 120000);
    ::close(progress[0]);
    QVERIFY2(saved == 1, qPrintable(warnings));
    QCOMPARE(looped, 1);
    QCOMPARE(stat_of(path).st_ino, stat_of(link).st_ino);
    QCOMPARE(listing(), (QStringList{"link.png", "photo.png"}));
}


// The wait's deadline signal is one the program left alone; the program's
// own signals reach its own handlers while a save waits, and the wait goes
// on. Once the program takes the deadline signal for itself, a wait no
// longer sends it and still ends at its bound.
void tst_image_save_lock::programs_own_signals_are_left_alone()
{
    const QString path = file("photo.png");
    write_bytes(path, "old photo");
    const int result = in_fresh_process(QStringLiteral("own-signals"), path);
    QCOMPARE(result, 1);
    QCOMPARE(QImage(path).size(), QSize(30, 10));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariable(fresh_case_variable) == QLatin1String("own-signals") && argc == 2) {
        QCoreApplication application(argc, argv);
        return wait_while_the_program_gets_signals(QFile::decodeName(argv[1]));
    }
    if (qEnvironmentVariableIsSet(nested_save_variable)) {
        QCoreApplication application(argc, argv);
        return save_from_the_event_loop_of_a_save(qEnvironmentVariable(nested_save_variable),
                                                  qEnvironmentVariable(nested_warnings_variable));
    }
    QCoreApplication application(argc, argv);
    tst_image_save_lock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_image_save_lock.moc"
