// Local
#include "frame_box_answerer.h"
#include "ost/frame/message_handler.h"
#include "process_movement.h"

// Qt
#include <QApplication>
#include <QProcess>
#include <QtTest>

// STL
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

// POSIX
#include <unistd.h>

namespace
{
// Points std::cout and std::cerr at strings for the life of the object.
struct console_capture
{
    // The initializer list runs in member declaration order, and out and err are declared before
    // old_out and old_err, so both string streams exist before std::cout and std::cerr are
    // switched onto their buffers.
    console_capture() : old_out(std::cout.rdbuf(out.rdbuf())), old_err(std::cerr.rdbuf(err.rdbuf())) {}
    ~console_capture()
    {
        // The destructor body runs before the members are destroyed, so the real buffers are back
        // in place before out and err go away.
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
    }
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* old_out;
    std::streambuf* old_err;
};

// Goes through the Qt logging macros rather than calling ost::message_handler, so the text reaches
// whichever handler is installed. QtFatalMsg does nothing here because qFatal would end the test
// process.
void report(QtMsgType type, const char* text)
{
    switch (type) {
    case QtDebugMsg:
        qDebug("%s", text);
        break;
    case QtInfoMsg:
        qInfo("%s", text);
        break;
    case QtWarningMsg:
        qWarning("%s", text);
        break;
    case QtCriticalMsg:
        qCritical("%s", text);
        break;
    case QtFatalMsg:
        break;
    }
}
}

class tst_message_handler : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from this install with false as the second argument; the tests that pass
    // true as the second argument put this call back afterwards.
    void initTestCase() { ost::install_message_handler(true, false); }

    void levels_go_to_their_stream_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected_out");
        QTest::addColumn<QString>("expected_err");
        // In the expected rows, debug, info and warning lines go to standard output and only
        // critical goes to standard error, each with a "Level: " prefix and a newline.
        QTest::newRow("debug") << int(QtDebugMsg) << "number 1"
                               << "Debug: number 1\n"
                               << "";
        QTest::newRow("info") << int(QtInfoMsg) << "ready"
                              << "Info: ready\n"
                              << "";
        QTest::newRow("warning") << int(QtWarningMsg) << "careful"
                                 << "Warning: careful\n"
                                 << "";
        QTest::newRow("critical") << int(QtCriticalMsg) << "broken"
                                  << ""
                                  << "Critical: broken\n";
        QTest::newRow("utf-8") << int(QtInfoMsg) << QString::fromUtf8("Bäume – 木")
                               << QString::fromUtf8("Info: Bäume – 木\n") << "";
        // The exact libpng sRGB warning produces nothing on either stream. The next two rows add
        // one character or change the case of one letter and are printed normally, so the match is
        // exact and case-sensitive.
        QTest::newRow("libpng line dropped")
            << int(QtWarningMsg) << "libpng warning: iCCP: known incorrect sRGB profile"
            << ""
            << "";
        QTest::newRow("libpng line longer")
            << int(QtWarningMsg) << "libpng warning: iCCP: known incorrect sRGB profile!"
            << "Warning: libpng warning: iCCP: known incorrect sRGB profile!\n"
            << "";
        QTest::newRow("libpng line other case")
            << int(QtWarningMsg) << "libpng warning: iCCP: known incorrect SRGB profile"
            << "Warning: libpng warning: iCCP: known incorrect SRGB profile\n"
            << "";
    }

    void levels_go_to_their_stream()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, expected_out);
        QFETCH(QString, expected_err);
        // The capture must exist before report() runs so that the handler's writes to std::cout
        // and std::cerr land in its strings.
        console_capture console;
        // The utf-8 row goes through toUtf8 here and fromStdString on the way back, so the test
        // fails if any byte of the multibyte text is changed.
        report(QtMsgType(type), text.toUtf8().constData());
        QCOMPARE(QString::fromStdString(console.out.str()), expected_out);
        QCOMPARE(QString::fromStdString(console.err.str()), expected_err);
    }

    void context_suffix_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("with_function");
        QTest::addColumn<QString>("expected");
        // With verbose set, a warning gets " (file:line, function)" appended. "verbose without
        // function" shows that no suffix is added when the context has no function. The fatal row
        // gets the suffix even with verbose off.
        QTest::newRow("plain warning") << false << int(QtWarningMsg) << true << "Warning: text\n";
        QTest::newRow("verbose warning") << true << int(QtWarningMsg) << true
                                         << "Warning: text (photo.cpp:42, void load())\n";
        QTest::newRow("verbose without function") << true << int(QtWarningMsg) << false << "Warning: text\n";
        QTest::newRow("fatal") << false << int(QtFatalMsg) << true << "Fatal: text (photo.cpp:42, void load())\n";
    }

    void context_suffix()
    {
        QFETCH(bool, verbose);
        QFETCH(int, type);
        QFETCH(bool, with_function);
        QFETCH(QString, expected);
        // The second argument is the row's verbose flag.
        ost::install_message_handler(true, verbose);
        // No QApplication on this thread's side of the check: the fatal row is
        // run on a worker thread, where no box is shown.
        console_capture console;
        // A null function pointer builds a context with no function for the "verbose without
        // function" row.
        const QMessageLogContext context("photo.cpp", 42, with_function ? "void load()" : nullptr, "default");
        // The handler is called directly rather than through qFatal, so the fatal row returns
        // instead of ending the process.
        std::thread worker([&] { ost::message_handler(QtMsgType(type), context, QStringLiteral("text")); });
        // The join must come before anything reads the strings, and before context and console go
        // out of scope, because the lambda captures both by reference.
        worker.join();
        // The handler is put back before QCOMPARE, because a failing compare returns at once and
        // would otherwise leave verbose on for later tests.
        ost::install_message_handler(true, false);
        // The two streams are joined so the row only checks the text, not which stream received
        // it.
        QCOMPARE(QString::fromStdString(console.out.str() + console.err.str()), expected);
    }

    void own_messages_carry_no_file_or_function()
    {
        // Verbose is on, yet the expected line below has no " (file:line, function)" suffix.
        ost::install_message_handler(true, true);
        console_capture console;
        qWarning("no context %d", 5);
        ost::install_message_handler(true, false);
        QCOMPARE(QString::fromStdString(console.out.str()), QStringLiteral("Warning: no context 5\n"));
    }

    void fatal_on_gui_thread_writes_line_then_shows_box()
    {
        // The display name is the one that has to appear at the start of the box text checked
        // below.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvane"));
        console_capture console;
        // The answerer clicks Ok on the box, letting the handler's exec() return so the test can
        // continue.
        frame_box_answerer answerer(QMessageBox::Ok);
        std::string err_when_box_shown;
        // The probe copies standard error the first time a modal widget is active. This shows the
        // "Fatal:" line was already written before the box appeared.
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() && err_when_box_shown.empty())
                err_when_box_shown = console.err.str();
        });
        // The 1 ms interval is shorter than the answerer's 10 ms poll, so the probe gets a chance
        // to see the box before it is answered.
        probe.start(1);
        // Called directly: Qt itself ends the process after the handler returns.
        ost::message_handler(QtFatalMsg, QMessageLogContext(), QStringLiteral("disk gone"));
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Fatal error"));
        QCOMPARE(answerer.text, QStringLiteral("Talvane encountered a fatal error and must be terminated:\ndisk gone"));
        // Exactly one button is expected, with no choice beyond acknowledging.
        QCOMPARE(answerer.button_texts.size(), 1);
        QCOMPARE(QString::fromStdString(err_when_box_shown), QStringLiteral("Fatal: disk gone\n"));
    }

    // Without a GUI platform no box can be shown: the line is written and
    // the process ends with a failure code rather than by a signal. When the
    // application object found no display, a plain line says so first.
    void fatal_without_gui_ends_the_process_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("fatal_line");
        // Each mode is a command-line switch that main() checks before building the test
        // application; it picks a child branch there.
        QTest::newRow("before any application object") << "--fatal-child" << QByteArray("Fatal: child fatal 7\n");
        // The expected bytes are only a prefix, so this row requires the plain DISPLAY line to
        // come before the Fatal line.
        QTest::newRow("application without a platform plugin")
            << "--no-platform-child"
            << QByteArray(
                   "Talvane needs a graphical session (X11): DISPLAY is not set or cannot be reached.\n"
                   "Fatal: This application failed to start because no Qt platform plugin could be initialized.");
    }

    void fatal_without_gui_ends_the_process()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, fatal_line);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An unknown platform name means a QApplication built in the child can find no platform
        // plugin.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        child.setProcessEnvironment(environment);
        // The child is this same test binary; main() sees the mode in argv[1] and runs that branch
        // instead of the suite.
        child.start(QCoreApplication::applicationFilePath(), {mode});
        QVERIFY2(finish_unless_stuck(child), "the process hung");
        const QByteArray err = child.readAllStandardError();
        // A normal exit means the child ended through its own exit code rather than a signal.
        // Standard error is shown if the check fails.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, err.constData());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(err.startsWith(fatal_line), err.constData());
    }

    // A thread holds a FILE of its own, as one does while it reads from it;
    // the fatal end writes out the console's blocks without waiting for it.
    void fatal_does_not_wait_for_another_threads_file()
    {
        QProcess child;
        // main() turns this switch into a child that locks a pipe FILE on another thread and then
        // calls qFatal.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fatal-while-file-held")});
        QVERIFY2(finish_unless_stuck(child), "the fatal message hung: it stood still for 60 s");
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 1, err.constData());
        QVERIFY2(err.startsWith("Fatal: reader holds its file\n"), err.constData());
        // Standard output must hold both lines in the order they were written, so the fatal path
        // flushed stdio's buffer and std::cout even though another FILE was locked.
        QCOMPARE(child.readAllStandardOutput(), QByteArray("printf block\ncout block\n"));
    }
};

int main(int argc, char** argv)
{
    // This branch runs before any QApplication exists, which is the first row's case. qFatal does
    // not return, so execution never reaches the code below.
    if (argc > 1 && qstrcmp(argv[1], "--fatal-child") == 0) {
        ost::install_message_handler(true, false);
        qFatal("child fatal %d", 7);
    }
    if (argc > 1 && qstrcmp(argv[1], "--fatal-while-file-held") == 0) {
        ost::install_message_handler(true, false);
        int ends[2];
        // The read end of a fresh pipe becomes a FILE that only the helper thread will lock.
        std::FILE* input = pipe(ends) == 0 ? fdopen(ends[0], "r") : nullptr;
        // Exit code 3 differs from the 1 the test expects, so a failed setup fails the test.
        if (!input)
            return 3;
        // A static atomic can be used by the lambda without capturing it, and it outlives main's
        // stack after the thread is detached.
        static std::atomic<bool> held{false};
        std::thread([input] {
            // The lock is taken and never released: the thread then sleeps for good in pause().
            flockfile(input);
            held = true;
            for (;;)
                pause();
        }).detach();
        // main waits until the lock is held, so qFatal always runs while another thread owns a
        // FILE.
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Standard output is a pipe: both lines wait in stdio's block.
        std::printf("printf block\n");
        // std::cout's text follows printf's in the expected output, so both reach standard output
        // in the order written.
        std::cout << "cout block\n";
        qFatal("reader holds its file");
    }
    if (argc > 1 && qstrcmp(argv[1], "--no-platform-child") == 0) {
        ost::install_message_handler(true, false);
        // This application name is the "Talvane" in the DISPLAY line the test expects.
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        // Building the application with the bogus platform is expected to end the process through
        // the fatal path. Reaching return 0 gives exit code 0, which the test rejects.
        QApplication app(argc, argv);
        return 0;
    }
    // Without a recognised switch, this is an ordinary test run.
    QApplication app(argc, argv);
    tst_message_handler suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_message_handler.moc"
