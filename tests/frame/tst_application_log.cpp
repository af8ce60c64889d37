// Local
#include "frame_box_answerer.h"
#include "ost/frame/application_log.h"
#include "ost/frame/message_handler.h"
#include "process_movement.h"

// Qt
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// STL
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::function<void()>)

namespace
{
constexpr int late_writers = 8;
constexpr int late_lines = 100;

// Holds every writer inside a tee until the log is gone.
struct writers_gate
{
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    bool open = false;
};
// Never destroyed: a child forked while a thread waits at it would hang in
// the condition's destructor at exit, on a waiter it does not have.
writers_gate& gate = *new writers_gate;

void wait_at_gate()
{
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (gate.open)
        return;
    ++gate.inside;
    gate.changed.notify_all();
    gate.changed.wait(lock, [] { return gate.open; });
}

// Child: eight threads are inside the tees of std::cout and std::cerr when
// the log is destroyed, then go on writing through them and through stdio.
int destroy_while_writing(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    ost::application_log::create(&app);
    ost::copy_streambuf<char>::write_hook = wait_at_gate;
    std::vector<std::thread> writers;
    for (int t = 0; t < late_writers; ++t) {
        writers.emplace_back([t] {
            (t % 2 ? std::cerr : std::cout) << "first " << t << '\n';
            for (int i = 0; i < late_lines; ++i) {
                std::cout << "late out " << t << ' ' << i << '\n';
                // One write: std::cerr passes every write on to the console at once.
                std::cerr << "late err " + std::to_string(t) + ' ' + std::to_string(i) + '\n';
                std::printf("late printf %d %d\n", t, i);
            }
        });
    }
    bool all_inside = false;
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        all_inside = gate.changed.wait_for(lock, std::chrono::seconds(30), [] { return gate.inside == late_writers; });
    }
    ost::application_log::destroy();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    for (std::thread& writer : writers)
        writer.join();
    ost::copy_streambuf<char>::write_hook = nullptr;
    return all_inside ? 0 : 3;
}

// The lines the next two children write, in program order, through C stdio
// and std::cout.
QByteArray console_lines()
{
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += (i % 3 ? "printf " : "cout ") + QByteArray::number(i) + '\n';
    return lines;
}

// The lines of `text` that write_console_lines wrote; Qt's own warnings may
// come in between.
QByteArray own_lines(const QByteArray& text)
{
    QByteArray own;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("cout ") || line.startsWith("printf "))
            own += line + '\n';
    return own;
}

void write_console_lines()
{
    for (int i = 0; i < 100; ++i) {
        if (i % 3)
            std::printf("printf %d\n", i);
        else
            std::cout << "cout " << i << '\n';
    }
}

// Child, standard output a file: reports on stderr whether the log holds
// the lines in order.
int lines_to_file(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    ost::application_log::create(&app);
    ost::application_log* log = ost::application_log::instance();
    log->open_log_window();
    write_console_lines();
    log->tick();
    const QByteArray logged = log->entry(QCoreApplication::applicationName()).text.toUtf8();
    std::fprintf(stderr, "log in program order: %s\n", own_lines(logged) == console_lines() ? "yes" : "no");
    ost::application_log::destroy();
    return 0;
}

// A write and the flush that must bring it to the console at once.
struct flush_case
{
    const char* name;
    void (*write)();
    const char* console;
};

const flush_case flush_cases[] = {
    {"printf line, fflush(stdout)",
     [] {
         std::printf("complete line\n");
         std::fflush(stdout);
     },
     "complete line\n"},
    {"fwrite line, fflush(stdout)",
     [] {
         std::fwrite("whole line\n", 1, 11, stdout);
         std::fflush(stdout);
     },
     "whole line\n"},
    {"printf unfinished, fflush(stdout)",
     [] {
         std::printf("prompt: ");
         std::fflush(stdout);
     },
     "prompt: "},
    {"printf unfinished, fflush(nullptr)",
     [] {
         std::printf("prompt: ");
         std::fflush(nullptr);
     },
     "prompt: "},
    {"std::cout line, std::endl", [] { std::cout << "cout line" << std::endl; }, "cout line\n"},
    {"std::cout unfinished, std::flush", [] { std::cout << "cout prompt: " << std::flush; }, "cout prompt: "},
};

const flush_case* find_flush_case(const QByteArray& name)
{
    for (const flush_case& c : flush_cases)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Child: writes and flushes one case, tells the parent on stderr, and waits
// to be killed.
int flush_then_wait(int argc, char** argv)
{
    const flush_case* which = find_flush_case(argv[2]);
    if (!which)
        return 2;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    ost::application_log::create(&app);
    which->write();
    // Straight to the descriptor: the signal must not depend on what is tested.
    const char flushed[] = "flushed\n";
    if (write(2, flushed, sizeof flushed - 1) < 0)
        return 3;
    for (;;)
        pause();
}

// The log's capture at exit: a handler registered before the tees' own, so it
// runs after it, reports what the capture holds. No widget is touched: Qt's
// text layout is partly gone by then.
void report_capture_at_exit()
{
    ost::application_log* log = ost::application_log::instance();
    if (!log)
        return;
    const std::string text = "log holds: [" + log->take_capture() + "]\n";
    if (write(2, text.data(), text.size()) < 0)
        return;
}

// Child: another thread leaves an unfinished line and is still running when
// the process ends, by exit(), by returning from main after the log is gone
// as the program does, or by a fatal message.
int partial_line_at_exit(int argc, char** argv)
{
    const QByteArray how = argv[2];
    if (how.endsWith("fatal message"))
        ost::install_message_handler(true, false);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    std::atexit(report_capture_at_exit);
    ost::application_log::create(&app);
    static std::atomic<bool> printed{false};
    std::thread([stdio = how.startsWith("printf")] {
        if (stdio)
            std::printf("partial");
        else
            std::cout << "partial";
        printed = true;
        for (;;)
            pause();
    }).detach();
    while (!printed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (how.endsWith("fatal message"))
        std::thread([] { qFatal("worker gave up"); }).join();
    if (how.endsWith("return from main")) {
        ost::application_log::destroy();
        return 0;
    }
    std::exit(0);
}

// Child: a fatal message on a worker thread ends the process by abort().
int fatal_after_output(int argc, char** argv)
{
    ost::install_message_handler(true, false);
    QApplication app(argc, argv);
    ost::application_log::create(&app);
    write_console_lines();
    std::thread([] { qFatal("worker gave up"); }).join();
    return 0;
}

// A forked child has none of its parent's other threads, so what only their
// stacks held looks leaked to the leak checker there.
bool in_forked_child = false;

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off()
{
    return in_forked_child;
}
#endif

// The steps of a program the suite runs, a byte each, in the file the suite
// names in this variable: a program whose other threads keep the processor
// busy tells its progress so, as its movement tells nothing.
const char progress_variable[] = "OST_TEST_PROGRESS_FILE";
int progress_notes = -1;

void note_progress()
{
    if (progress_notes >= 0 && write(progress_notes, ".", 1) < 0)
        return;
}

// Before any other thread runs.
void start_progress_notes()
{
    const QByteArray path = qgetenv(progress_variable);
    if (!path.isEmpty())
        progress_notes = open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    note_progress();
}

// A forked child that prints a line and exits stands still only when it
// hangs; a slow one is runnable, or uses the processor.
constexpr int forked_child_still_ms = 10000;

// How a forked child ended: "ended" (by itself, with exit code 0), "failed"
// (otherwise) or "hung" (it stood still for forked_child_still_ms, or still
// ran after slow_work_ms: then it is killed). While it moves, the program
// notes progress.
std::string forked_child_end(pid_t child)
{
    if (child <= 0)
        return "failed"; // no child to wait for, and none to kill
    int status = 0;
    pid_t done = 0;
    process_movement movement(child);
    qint64 still = 0;
    QElapsedTimer running;
    running.start();
    QElapsedTimer looked;
    looked.start();
    QElapsedTimer noted;
    noted.start();
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && still < forked_child_still_ms &&
           running.elapsed() < slow_work_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (looked.elapsed() >= 50) {
            looked.restart();
            still = movement.still_for();
        }
        if (noted.elapsed() >= 1000) {
            noted.restart();
            if (still < 1000)
                note_progress();
        }
    }
    if (done == child)
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "ended" : "failed";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return "hung";
}

void report(const std::string& text)
{
    if (write(2, text.data(), text.size()) < 0)
        return;
}

// Each fork copies the thread sanitizer's shadow memory too: fewer children there.
#if defined(__SANITIZE_THREAD__)
constexpr int fork_children = 12;
#else
constexpr int fork_children = 60;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr int stdio_lock_forks = 12;
#else
constexpr int stdio_lock_forks = 300;
#endif

// Child: four threads print through std::cout, std::cerr, C stdio and the
// message handler while this thread forks children that each print a line
// and exit; tells on stderr how many ended by themselves.
int fork_while_printing(int argc, char** argv)
{
    start_progress_notes();
    ost::install_message_handler(true, false);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    ost::application_log::create(&app);
    std::atomic<bool> printing{true};
    std::vector<std::thread> printers;
    for (int t = 0; t < 4; ++t) {
        printers.emplace_back([t, &printing] {
            for (int i = 0; printing; ++i) {
                if (i % 4 == 0)
                    std::cout << "thread " << t << " line " << i << '\n';
                else if (i % 4 == 1)
                    std::printf("thread %d line %d\n", t, i);
                else if (i % 4 == 2)
                    qDebug("thread %d line %d", t, i);
                else
                    std::cerr << "thread " << t << " line " << i << '\n';
            }
        });
    }
    std::map<std::string, int> ends;
    // Three that did not end well are answer enough.
    for (int c = 0; c < fork_children && ends["ended"] > c - 3; ++c) {
        const pid_t child = fork();
        if (child == 0) {
            in_forked_child = true;
            if (c % 3 == 0)
                std::printf("fork child %d\n", c);
            else if (c % 3 == 1)
                std::cout << "fork child " << c << '\n';
            else
                qInfo("fork child %d", c);
            std::exit(0);
        }
        if (child < 0)
            break;
        ++ends[forked_child_end(child)];
        note_progress();
    }
    printing = false;
    for (std::thread& printer : printers)
        printer.join();
    report("children ended: " + std::to_string(ends["ended"]) + ", hung: " + std::to_string(ends["hung"]) +
           ", failed: " + std::to_string(ends["failed"]) + '\n');
    ost::application_log::destroy();
    return 0;
}

// Between std::cout's tee and the console: parks the writer of the held
// line there, with the tee's lock held.
class gated_console : public std::streambuf
{
public:
    explicit gated_console(std::streambuf* console) : console(console) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (std::string(text, static_cast<std::size_t>(count)).find("held line") != std::string::npos)
            wait_at_gate();
        return console->sputn(text, count);
    }

    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

    int sync() override { return console->pubsync(); }

private:
    std::streambuf* console;
};

void open_gate()
{
    ost::copy_streambuf<char>::write_hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
}

// Child: forks while another thread is inside the log in the state `how`
// names; the forked child prints a line and exits. Tells on stderr whether
// it ended by itself.
int fork_while(int argc, char** argv)
{
    const QByteArray how = argv[2];
    ost::install_message_handler(true, false);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    gated_console console(std::cout.rdbuf());
    if (how == "inside the tee")
        std::cout.rdbuf(&console);
    ost::application_log::create(&app);
    if (how == "inside the message handler")
        ost::copy_streambuf<char>::write_hook = wait_at_gate;
    // A fork may wait for the parked thread (for the message handler's
    // lock): it goes on once the fork began.
    ost::application_log::fork_hook = open_gate;
    std::thread other;
    if (how == "own unfinished line") {
        std::cout << "own ";
    } else if (how == "own line in the console's block") {
        std::cout << "whole line\n";
    } else {
        other = std::thread([&how] {
            if (how == "inside the tee") {
                std::cout << "held line\n";
            } else if (how == "inside the message handler") {
                qInfo("held line");
            } else {
                std::cout << "partial of another thread";
                {
                    std::lock_guard<std::mutex> lock(gate.mutex);
                    ++gate.inside;
                    gate.changed.notify_all();
                }
                for (;;)
                    pause();
            }
        });
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (!gate.changed.wait_for(lock, std::chrono::seconds(30), [] { return gate.inside == 1; }))
            std::_Exit(3);
    }
    const pid_t child = fork();
    if (child == 0) {
        in_forked_child = true;
        if (how == "inside the message handler")
            qInfo("child line");
        else
            std::printf("child line\n");
        std::exit(0);
    }
    report("child " + (child > 0 ? forked_child_end(child) : std::string("not forked")) + '\n');
    open_gate();
    if (how == "unfinished line of another thread")
        other.detach();
    else if (other.joinable())
        other.join();
    std::printf("parent line\n");
    std::exit(0);
}

// The next scenarios mix the three holders of stdio's locks: threads that
// print through C stdio (each holds its FILE while the log takes the line),
// fflush(NULL) (holds stdio's list of FILEs while it takes each one) and fork
// (glibc takes the list after the prepare handlers ran).
std::atomic<bool> printing{false};

std::vector<std::thread> start_printers()
{
    printing = true;
    std::vector<std::thread> printers;
    for (int t = 0; t < 3; ++t) {
        printers.emplace_back([t] {
            char line[64];
            for (int i = 0; printing; ++i) {
                std::snprintf(line, sizeof line, "printer %d line %d\n", t, i);
                if (i % 2)
                    std::fputs(line, stdout);
                else
                    std::printf("printer %d line %d\n", t, i);
            }
        });
    }
    return printers;
}

void stop(std::vector<std::thread>& threads)
{
    printing = false;
    for (std::thread& thread : threads)
        thread.join();
}

// Forks a child that prints a line and exits; tells how it ended.
std::string fork_printing_child(int number)
{
    const pid_t child = fork();
    if (child == 0) {
        in_forked_child = true;
        std::printf("fork child %d\n", number);
        std::exit(0);
    }
    const std::string end = child > 0 ? forked_child_end(child) : "failed";
    note_progress();
    return end;
}

// Three children that did not end well are answer enough.
std::atomic<int> bad_ends{0};

void count_bad_end(const std::string& end)
{
    if (end != "ended")
        ++bad_ends;
}

void report_ends(std::map<std::string, int>& ends)
{
    report("children ended: " + std::to_string(ends["ended"]) + ", hung: " + std::to_string(ends["hung"]) +
           ", failed: " + std::to_string(ends["failed"]) + '\n');
}

// A seam for the order: one thread is parked inside the log while it holds
// stdout's FILE, and a FILE of the test, newest of all, is the first one
// fflush(NULL) writes out, under the list's lock.
thread_local bool parks_in_the_log = false;
std::atomic<bool> parked{false};
std::atomic<bool> unparked{false};
std::atomic<bool> list_held{false};

void park_in_the_log()
{
    if (!parks_in_the_log)
        return;
    parked = true;
    // Spins: the thread sanitizer's fork holds a lock of its own that a
    // thread waking from a sleep waits for.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!unparked && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
}

// Registered before the log: as prepare handlers run newest first, it runs
// after the log's, before glibc takes the list.
void unpark_in_fork()
{
    unparked = true;
}

ssize_t note_list_held(void*, const char*, std::size_t size)
{
    list_held = true;
    return static_cast<ssize_t>(size);
}

bool wait_for(const std::atomic<bool>& flag)
{
    for (int waited = 0; !flag && waited < 30000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Child: parks a printf inside the log, leaves a block in a FILE of its own
// and starts `flusher`, which goes into fflush(NULL); forks once that holds
// the list. Gives the printing thread, to be joined.
std::thread fork_order_forced(std::function<void()> flusher, std::thread& flushing)
{
    ost::copy_streambuf<char>::write_hook = park_in_the_log;
    std::thread parked_printer([] {
        parks_in_the_log = true;
        std::printf("parked line\n");
    });
    if (!wait_for(parked))
        std::_Exit(3);
    cookie_io_functions_t functions{};
    functions.write = note_list_held;
    std::FILE* newest = fopencookie(nullptr, "w", functions);
    if (!newest || std::fputs("block", newest) < 0)
        std::_Exit(3);
    flushing = std::thread(std::move(flusher));
    wait_for(list_held);
    return parked_printer;
}

// Child: with the log installed, the scenario `how` names; tells on stderr
// how its forked children ended. Under a hang it never tells.
int fork_with_stdio_locks(int argc, char** argv)
{
    const QByteArray how = argv[2];
    start_progress_notes();
    pthread_atfork(unpark_in_fork, nullptr, nullptr);
    ost::install_message_handler(true, false);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    ost::application_log::create(&app);
    std::map<std::string, int> ends;
    if (how == "printers, fflush(NULL) in a loop, forks") {
        std::vector<std::thread> threads = start_printers();
        threads.emplace_back([] {
            while (printing)
                std::fflush(nullptr);
        });
        for (int c = 0; c < stdio_lock_forks && bad_ends < 3; ++c) {
            const std::string end = fork_printing_child(c);
            ++ends[end];
            count_bad_end(end);
        }
        stop(threads);
    } else if (how == "printers, two threads fflush(NULL) then fork") {
        std::vector<std::thread> threads = start_printers();
        std::mutex ends_lock;
        std::vector<std::thread> forkers;
        for (int f = 0; f < 2; ++f) {
            forkers.emplace_back([f, &ends, &ends_lock] {
                for (int c = f; c < stdio_lock_forks && bad_ends < 3; c += 2) {
                    std::fflush(nullptr);
                    const std::string end = fork_printing_child(c);
                    count_bad_end(end);
                    std::lock_guard<std::mutex> lock(ends_lock);
                    ++ends[end];
                }
            });
        }
        for (std::thread& forker : forkers)
            forker.join();
        stop(threads);
    } else if (how == "two threads fflush(NULL) then fork, order forced") {
        // The first thread's fork comes while the second's fflush(NULL) holds the list.
        std::fflush(nullptr);
        std::string second_end;
        std::thread second;
        std::thread printer = fork_order_forced(
            [&second_end] {
                std::fflush(nullptr);
                second_end = fork_printing_child(1);
            },
            second);
        ++ends[fork_printing_child(0)];
        second.join();
        printer.join();
        ++ends[second_end];
    } else if (how == "fatal message at a fork, order forced") {
        std::thread fatal;
        std::thread printer = fork_order_forced([] { qFatal("worker gave up"); }, fatal);
        ++ends[fork_printing_child(0)];
        fatal.join();
        printer.join();
    } else {
        return 2;
    }
    report_ends(ends);
    ost::application_log::destroy();
    return 0;
}

// Runs this test binary with `arguments`, its standard output going to a file;
// gives what it wrote on standard error and, in console, what reached the file.
// The program is killed as hung once it has stood still for stuck_after_ms;
// one that notes its progress, once it noted nothing for as long.
struct console_run
{
    bool finished = false;
    bool hung = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QByteArray err;
    QByteArray console;
};

console_run run_child_to_file(const QStringList& arguments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    const QString notes = dir.filePath(QStringLiteral("progress"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(progress_variable), notes);
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(path);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    console_run run;
    if (!child.waitForStarted(stuck_after_ms))
        return run;
    process_movement movement(pid_t(child.processId()));
    qint64 noted = 0;
    QElapsedTimer unnoted;
    unnoted.start();
    const bool moved = finish_while_moving(child, stuck_after_ms, [&] {
        const qint64 still = movement.still_for();
        const qint64 now_noted = QFileInfo(notes).size();
        if (now_noted == 0)
            return still;
        if (now_noted != noted) {
            noted = now_noted;
            unnoted.restart();
        }
        return unnoted.elapsed();
    });
    if (!moved) {
        run.hung = true;
        return run;
    }
    run.finished = true;
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.err = child.readAllStandardError();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        run.console = file.readAll();
    return run;
}

// A pseudo-terminal in raw mode, so the child's standard output is a terminal
// and what it writes arrives unchanged.
struct pseudo_terminal
{
    int master = -1;
    int slave = -1;
    QString name;

    pseudo_terminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        name = QString::fromLocal8Bit(ptsname(master));
        // Held open, so the terminal stays when the child goes.
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios mode = {};
        if (slave < 0 || tcgetattr(slave, &mode) != 0)
            return;
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
    }

    ~pseudo_terminal()
    {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }

    QByteArray read_for(int ms)
    {
        QByteArray bytes;
        pollfd readable{master, POLLIN, 0};
        while (poll(&readable, 1, ms) > 0) {
            char chunk[256];
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got <= 0)
                break;
            bytes.append(chunk, int(got));
            ms = 0;
        }
        return bytes;
    }
};

// Runs the child that writes and flushes `which` with its standard output on
// `console` ("file", "pipe" or "terminal"); once it says it has flushed,
// gives what the console holds then, and kills it.
QByteArray console_after_flush(const QString& which, const QString& console)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    pseudo_terminal terminal;
    QProcess child;
    if (console == QLatin1String("file"))
        child.setStandardOutputFile(path);
    else if (console == QLatin1String("terminal"))
        child.setStandardOutputFile(terminal.name);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--flush-then-wait"), which});
    child.setReadChannel(QProcess::StandardError);
    QByteArray err;
    child.waitForStarted(stuck_after_ms);
    process_movement movement(pid_t(child.processId()));
    while (!err.contains("flushed\n")) {
        child.waitForReadyRead(100);
        err += child.readAllStandardError();
        if (child.state() == QProcess::NotRunning || movement.still_for() >= stuck_after_ms)
            break;
    }
    QByteArray seen;
    if (err.contains("flushed\n")) {
        // Written before the child spoke, so there now; a short grace for the pipe.
        if (console == QLatin1String("file")) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                seen = file.readAll();
        } else if (console == QLatin1String("terminal")) {
            seen = terminal.read_for(200);
        } else {
            child.setReadChannel(QProcess::StandardOutput);
            seen = child.readAllStandardOutput();
            if (seen.isEmpty() && child.waitForReadyRead(200))
                seen = child.readAllStandardOutput();
        }
    } else {
        qWarning("child did not flush: %s", err.constData());
    }
    child.kill();
    child.waitForFinished(30000);
    return seen;
}
}

// The suite tees the standard streams once, with string consoles beneath, so
// it can see what reaches the console as well as the log.
class tst_application_log : public QObject
{
    Q_OBJECT

    std::ostringstream console_out;
    std::ostringstream console_err;
    std::streambuf* real_out = nullptr;
    std::streambuf* real_err = nullptr;
    ost::application_log* log = nullptr;

    QString main_text() { return log->entry(QCoreApplication::applicationName()).text; }

    QTextEdit* main_view() { return log->entry(QCoreApplication::applicationName()).view; }

    // Everything the main entry received since the last call; a tick
    // appends one slice at most.
    QString drain()
    {
        int before = -1;
        while (main_text().size() != before) {
            before = main_text().size();
            log->tick();
        }
        const QString text = main_text();
        const QString fresh = text.mid(seen);
        seen = text.size();
        return fresh;
    }
    int seen = 0;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.3"));
        ost::install_message_handler(true, false);
        real_out = std::cout.rdbuf(console_out.rdbuf());
        real_err = std::cerr.rdbuf(console_err.rdbuf());
        ost::application_log::create(qApp);
        log = ost::application_log::instance();
        QVERIFY(log);
        QCOMPARE(log->window->windowTitle(), QStringLiteral("Application Log"));
        QVERIFY(!log->window->isVisible());
        QVERIFY(!log->window->testAttribute(Qt::WA_QuitOnClose));
        log->open_log_window();
        QVERIFY(log->window->isVisible());
    }

    void cleanupTestCase()
    {
        drain();
        console_out.str({});
        console_err.str({});
        std::cout << "unfinished at the end";
        ost::application_log::destroy();
        QVERIFY(!ost::application_log::instance());
        // The tees stay, detached: what is written now reaches the consoles alone.
        std::cout << " of the log\n";
        std::cerr << "to cerr\n";
        std::printf("to printf\n");
        std::fprintf(stderr, "to stderr\n");
        QCOMPARE(QString::fromStdString(console_out.str()),
                 QStringLiteral("unfinished at the end of the log\nto printf\n"));
        QCOMPARE(QString::fromStdString(console_err.str()), QStringLiteral("to cerr\nto stderr\n"));
        std::cout.rdbuf(real_out);
        std::cerr.rdbuf(real_err);
    }

    // Run under ASan and TSan: a late writer must find the tee's memory valid.
    void late_writers_outlive_the_log()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--destroy-while-writing")});
        QVERIFY2(finish_unless_stuck(child), "the program hung");
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, err.right(4000).constData());
        QVERIFY2(child.exitCode() == 0, err.right(4000).constData());
        QVERIFY2(!err.contains("Sanitizer"), err.right(4000).constData());
        for (int t = 0; t < late_writers; ++t) {
            const QByteArray last = ' ' + QByteArray::number(t) + ' ' + QByteArray::number(late_lines - 1) + '\n';
            QVERIFY(out.contains("late out" + last));
            QVERIFY(out.contains("late printf" + last));
            QVERIFY(err.contains("late err" + last));
        }
    }

    // Standard output to a file: the file and the log have the printf and
    // std::cout lines in program order.
    void console_file_keeps_program_order()
    {
        const console_run run = run_child_to_file({QStringLiteral("--lines-to-file")});
        QVERIFY2(run.status == QProcess::NormalExit && run.code == 0, run.err.constData());
        QVERIFY2(run.err.contains("log in program order: yes\n"), run.err.constData());
        QCOMPARE(own_lines(run.console), console_lines());
    }

    void flush_reaches_the_console_at_once_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QByteArray>("expected");
        for (const flush_case& c : flush_cases) {
            const QByteArray expected = c.console;
            QStringList consoles = {QStringLiteral("file"), QStringLiteral("pipe")};
            // A terminal takes complete lines at once in any case.
            if (!expected.endsWith('\n'))
                consoles << QStringLiteral("terminal");
            for (const QString& console : consoles)
                QTest::addRow("%s, %s", c.name, qPrintable(console)) << c.name << console << expected;
        }
    }

    // What a flush writes is on the console before the program goes on, so a
    // kill right after it loses nothing.
    void flush_reaches_the_console_at_once()
    {
        QFETCH(QString, which);
        QFETCH(QString, console);
        QFETCH(QByteArray, expected);
        QCOMPARE(console_after_flush(which, console), expected);
    }

    void unfinished_line_of_running_thread_is_written_at_exit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("log_attached");
        QTest::newRow("printf, exit()") << "printf, exit()" << true;
        QTest::newRow("std::cout, exit()") << "std::cout, exit()" << true;
        QTest::newRow("std::cout, return from main") << "std::cout, return from main" << false;
        QTest::newRow("std::cout, fatal message") << "std::cout, fatal message" << false;
    }

    // As plain stdio writes out its buffer at exit, whichever thread filled it.
    void unfinished_line_of_running_thread_is_written_at_exit()
    {
        QFETCH(QString, how);
        QFETCH(bool, log_attached);
        const console_run run = run_child_to_file({QStringLiteral("--partial-line-at-exit"), how});
        const bool aborted = how.endsWith(QLatin1String("fatal message"));
        QVERIFY2(run.status == (aborted ? QProcess::CrashExit : QProcess::NormalExit), run.err.constData());
        QVERIFY2(aborted || run.code == 0, run.err.constData());
        QVERIFY2(!run.err.contains("Sanitizer"), run.err.right(4000).constData());
        QVERIFY2(run.console.contains("partial"), run.console.constData());
        if (log_attached)
            QVERIFY2(run.err.contains("log holds: [") && run.err.contains("partial]\n"), run.err.constData());
    }

    // Run under TSan as well.
    void children_forked_while_threads_print_print_and_end()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The address sanitizer's allocator keeps its own locks across fork: a child of threads that "
              "allocate may hang inside it");
#endif
        const console_run run = run_child_to_file({QStringLiteral("--fork-while-printing")});
        const QRegularExpressionMatch ended =
            QRegularExpression(QStringLiteral("children ended: .*\n")).match(QString::fromUtf8(run.err));
        QVERIFY2(run.status == QProcess::NormalExit && run.code == 0, run.err.right(4000).constData());
        QVERIFY2(!run.err.contains("Sanitizer"), run.err.right(4000).constData());
        QCOMPARE(ended.captured(), QStringLiteral("children ended: %1, hung: 0, failed: 0\n").arg(fork_children));
        for (int c = 0; c < fork_children; ++c)
            QVERIFY2(run.console.contains("fork child " + QByteArray::number(c) + '\n'),
                     qPrintable(QString::number(c)));
    }

    void forked_child_prints_and_ends_data()
    {
        QTest::addColumn<QString>("how");
        // Each of these reaches the console once, and each of the next twice.
        QTest::addColumn<QByteArrayList>("once");
        QTest::addColumn<QByteArrayList>("twice");
        QTest::newRow("another thread inside the tee")
            << "inside the tee" << QByteArrayList{"child line\n"} << QByteArrayList{};
        QTest::newRow("another thread inside the message handler")
            << "inside the message handler" << QByteArrayList{"Info: child line\n"} << QByteArrayList{};
        // Its own thread writes it in the parent; the child does not have that thread.
        QTest::newRow("unfinished line of another thread")
            << "unfinished line of another thread"
            << QByteArrayList{"child line\n", "partial of another thread", "parent line\n"} << QByteArrayList{};
        // The child goes on with the forking thread, and its line, as with a stdio buffer.
        QTest::newRow("own unfinished line")
            << "own unfinished line" << QByteArrayList{"own child line\n", "own parent line\n"} << QByteArrayList{};
        // A whole line waits in the console's stdio block (standard output is
        // a file), and the child inherits the block: both write it.
        QTest::newRow("own line in the console's block")
            << "own line in the console's block" << QByteArrayList{"child line\n", "parent line\n"}
            << QByteArrayList{"whole line\n"};
    }

    // The fork is made while the other thread is held in that state.
    void forked_child_prints_and_ends()
    {
        QFETCH(QString, how);
        QFETCH(QByteArrayList, once);
        QFETCH(QByteArrayList, twice);
        const console_run run = run_child_to_file({QStringLiteral("--fork-while"), how});
        QVERIFY2(run.status == QProcess::NormalExit && run.code == 0, run.err.right(4000).constData());
        QVERIFY2(!run.err.contains("Sanitizer"), run.err.right(4000).constData());
        QVERIFY2(run.err.contains("child ended\n"), run.err.constData());
        for (const QByteArray& text : once)
            QVERIFY2(run.console.count(text) == 1, (text + " in:\n" + run.console).constData());
        for (const QByteArray& text : twice)
            QVERIFY2(run.console.count(text) == 2, (text + " in:\n" + run.console).constData());
    }

    void fork_never_hangs_the_parent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("children");
        QTest::newRow("printers, fflush(NULL) in a loop, forks")
            << "printers, fflush(NULL) in a loop, forks" << stdio_lock_forks;
        QTest::newRow("printers, two threads fflush(NULL) then fork")
            << "printers, two threads fflush(NULL) then fork" << stdio_lock_forks;
        QTest::newRow("two threads fflush(NULL) then fork, order forced")
            << "two threads fflush(NULL) then fork, order forced" << 2;
        // The process ends by the fatal message, fork or not.
        QTest::newRow("fatal message at a fork, order forced") << "fatal message at a fork, order forced" << -1;
    }

    // A fork, fflush(NULL) and a printf each hold one stdio lock and want
    // another; the log must not close that circle. Run under TSan as well.
    void fork_never_hangs_the_parent()
    {
        QFETCH(QString, how);
        QFETCH(int, children);
#if defined(__SANITIZE_ADDRESS__)
        if (how.startsWith(QLatin1String("printers")))
            QSKIP("The address sanitizer's allocator keeps its own locks across fork: a child of threads that "
                  "allocate may hang inside it");
#endif
        const console_run run = run_child_to_file({QStringLiteral("--fork-with-stdio-locks"), how});
        QVERIFY2(run.finished, run.hung ? "the program hung: no progress for 60 s" : "the program did not run");
        QVERIFY2(!run.err.contains("Sanitizer"), run.err.right(4000).constData());
        if (children < 0) {
            QVERIFY2(run.status == QProcess::CrashExit, run.err.right(4000).constData());
            QVERIFY2(run.err.contains("Fatal: worker gave up"), run.err.right(4000).constData());
            return;
        }
        QVERIFY2(run.status == QProcess::NormalExit && run.code == 0, run.err.right(4000).constData());
        QVERIFY2(run.err.contains(QStringLiteral("children ended: %1, hung: 0, failed: 0\n").arg(children).toUtf8()),
                 run.err.right(4000).constData());
        // The printers' lines are many megabytes: the children's are picked out once.
        QSet<QByteArray> child_lines;
        for (const QByteArray& line : run.console.split('\n'))
            if (line.startsWith("fork child "))
                child_lines.insert(line);
        for (int c = 0; c < children; ++c)
            QVERIFY2(child_lines.contains("fork child " + QByteArray::number(c)), qPrintable(QString::number(c)));
    }

    // abort(), which ends the process after a fatal message, writes out no
    // stdio block of its own.
    void fatal_message_writes_out_the_block()
    {
        const console_run run = run_child_to_file({QStringLiteral("--fatal-after-output")});
        QVERIFY2(run.err.contains("Fatal: worker gave up"), run.err.constData());
        QVERIFY2(run.status == QProcess::CrashExit, run.err.constData());
        QCOMPARE(own_lines(run.console), console_lines());
    }

    void eight_threads_lose_and_split_nothing()
    {
        drain();
        console_out.str({});
        console_err.str({});
        constexpr int threads = 8;
        constexpr int lines = 200;
        std::atomic<bool> writing{true};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < lines; ++i) {
                    std::cout << "out " << t << ' ' << i << " " << std::string(t * 7, 'o') << std::endl;
                    std::cerr << "err " << t << ' ' << i << ' ' << std::string(t * 5, 'e') << '\n';
                    if (i % 50 == 0)
                        qWarning("handler %d %d", t, i);
                    if (i % 10 == 0)
                        std::printf("stdio %d %d\n", t, i);
                }
            });
        }
        // The GUI thread keeps moving text meanwhile, as the timer would.
        std::thread stopper([&] {
            for (std::thread& w : writers)
                w.join();
            writing = false;
        });
        QString received;
        while (writing)
            received += drain();
        stopper.join();
        received += drain();

        QStringList expected;
        for (int t = 0; t < threads; ++t) {
            for (int i = 0; i < lines; ++i) {
                expected << QStringLiteral("out %1 %2 %3").arg(t).arg(i).arg(QString(t * 7, QLatin1Char('o')));
                expected << QStringLiteral("err %1 %2 %3").arg(t).arg(i).arg(QString(t * 5, QLatin1Char('e')));
                if (i % 50 == 0)
                    expected << QStringLiteral("Warning: handler %1 %2").arg(t).arg(i);
                if (i % 10 == 0)
                    expected << QStringLiteral("stdio %1 %2").arg(t).arg(i);
            }
        }
        expected.sort();
        QStringList in_log = received.split(QLatin1Char('\n'));
        QCOMPARE(in_log.takeLast(), QString());
        in_log.sort();
        QCOMPARE(in_log.size(), expected.size());
        QCOMPARE(in_log, expected);

        // The console gets every byte once; cerr passes on at each flush, so
        // there lines of different threads may interleave.
        std::string console = console_out.str() + console_err.str();
        std::string all_expected = (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
        std::sort(console.begin(), console.end());
        std::sort(all_expected.begin(), all_expected.end());
        QVERIFY(console == all_expected);
    }

    void c_stdio_reaches_log_and_console_data()
    {
        QTest::addColumn<std::function<void()>>("write");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("to_stderr");
        const QString no_file = QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("printf") << std::function<void()>([] { std::printf("printf %d\n", 42); })
                                << QStringLiteral("printf 42\n") << false;
        QTest::newRow("puts") << std::function<void()>([] { std::puts("puts"); }) << QStringLiteral("puts\n") << false;
        QTest::newRow("fwrite") << std::function<void()>([] {
            std::fwrite("fwrite\n", 1, 7, stdout);
            std::fflush(stdout);
        }) << QStringLiteral("fwrite\n")
                                << false;
        QTest::newRow("characters") << std::function<void()>([] {
            for (char c : std::string("by characters\n"))
                std::putchar(c);
        }) << QStringLiteral("by characters\n")
                                    << false;
        QTest::newRow("fprintf stderr") << std::function<void()>([] { std::fprintf(stderr, "to stderr\n"); })
                                        << QStringLiteral("to stderr\n") << true;
        QTest::newRow("perror") << std::function<void()>([] {
            errno = ENOENT;
            std::perror("perror");
        }) << QStringLiteral("perror: %1\n").arg(no_file)
                                << true;
        QTest::newRow("unfinished printf line, then a std::cout line") << std::function<void()>([] {
            std::printf("a, ");
            std::cout << "b" << std::endl;
        }) << QStringLiteral("a, b\n") << false;
        QTest::newRow("other thread") << std::function<void()>(
                                             [] { std::thread([] { std::fputs("from a thread\n", stdout); }).join(); })
                                      << QStringLiteral("from a thread\n") << false;
    }

    void c_stdio_reaches_log_and_console()
    {
        QFETCH(std::function<void()>, write);
        QFETCH(QString, text);
        QFETCH(bool, to_stderr);
        drain();
        console_out.str({});
        console_err.str({});
        write();
        QCOMPARE(drain(), text);
        QCOMPARE(QString::fromStdString((to_stderr ? console_err : console_out).str()), text);
        QVERIFY((to_stderr ? console_out : console_err).str().empty());
    }

    void hidden_window_keeps_text_until_opened()
    {
        drain();
        log->window->hide();
        std::cout << "while hidden" << std::endl;
        QCOMPARE(QString::fromStdString(console_out.str()).endsWith(QLatin1String("while hidden\n")), true);
        log->tick();
        QVERIFY(!main_text().contains(QLatin1String("while hidden")));
        log->open_log_window();
        QCOMPARE(drain(), QStringLiteral("while hidden\n"));
    }

    void timer_moves_text_while_visible()
    {
        drain();
        std::cout << "by the timer" << std::endl;
        QTRY_VERIFY_WITH_TIMEOUT(main_text().endsWith(QLatin1String("by the timer\n")), slow_work_ms);
        seen = main_text().size();
    }

    void unfinished_line_arrives_whole()
    {
        drain();
        console_err.str({});
        std::cerr << "first half, ";
        std::cerr << "second half";
        QCOMPARE(drain(), QString());
        // std::cerr flushes after every write: the console has it at once.
        QCOMPARE(QString::fromStdString(console_err.str()), QStringLiteral("first half, second half"));
        std::cerr << std::endl;
        QCOMPARE(drain(), QStringLiteral("first half, second half\n"));
        QCOMPARE(QString::fromStdString(console_err.str()), QStringLiteral("first half, second half\n"));
    }

    void unfinished_line_of_ended_thread_arrives()
    {
        drain();
        std::thread([] { std::cout << "no line break" << std::flush; }).join();
        QCOMPARE(drain(), QStringLiteral("no line break"));
    }

    void long_line_goes_on_in_pieces_data()
    {
        QTest::addColumn<bool>("single_characters");
        QTest::newRow("one write") << false;
        QTest::newRow("single characters") << true;
    }

    void long_line_goes_on_in_pieces()
    {
        QFETCH(bool, single_characters);
        drain();
        console_out.str({});
        const std::string line(3000, 'l');
        if (single_characters)
            for (char c : line)
                std::cout << c;
        else
            std::cout << line;
        // No line break and no flush: what passed 1022 bytes has gone on.
        const QString first = drain();
        QVERIFY2(first.size() >= 1022, qPrintable(QString::number(first.size())));
        QCOMPARE(first, QString(first.size(), QLatin1Char('l')));
        QVERIFY(console_out.str().size() >= 1022);
        std::cout << std::endl;
        QCOMPARE(first + drain(), QString::fromStdString(line + '\n'));
        QCOMPARE(console_out.str(), line + '\n');
    }

    void hidden_window_keeps_the_newest_output()
    {
        drain();
        log->window->hide();
        std::cout << "oldest line\n";
        const std::string filler = std::string(95, 'f') + '\n';
        const std::size_t lines = ost::application_log::capture_limit * 3 / 2 / filler.size();
        for (std::size_t index = 0; index < lines; ++index)
            std::cout << filler;
        std::cout << "newest line" << std::endl;
        log->open_log_window();

        // One tick appends one slice; the rest follows through the event loop.
        log->tick();
        QVERIFY(main_text().size() - seen <= int(ost::application_log::slice_bytes));
        int arrived = main_text().size();
        QElapsedTimer still;
        still.start();
        while (!main_text().endsWith(QLatin1String("newest line\n")) && still.elapsed() < stuck_after_ms) {
            QTest::qWait(20);
            if (main_text().size() != arrived) {
                arrived = main_text().size();
                still.restart();
            }
        }
        QVERIFY2(main_text().endsWith(QLatin1String("newest line\n")), "no slice came for 60 s");
        const QString shown = main_text().mid(seen);
        seen = main_text().size();
        QVERIFY(shown.startsWith(QLatin1String(ost::application_log::dropped_marker)));
        QVERIFY(!shown.contains(QLatin1String("oldest line")));
        QVERIFY(shown.size() <=
                int(ost::application_log::capture_limit + ost::application_log::capture_limit / 4 + 100));
        QVERIFY(shown.size() >= int(ost::application_log::capture_limit));
        // Whole lines only after the marker.
        QVERIFY(shown.mid(int(std::strlen(ost::application_log::dropped_marker)))
                    .startsWith(QString::fromStdString(filler)));
    }

    void character_split_across_ticks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("complete");
        QTest::newRow("ascii") << QByteArray("abc") << 3;
        QTest::newRow("two-byte whole") << QByteArray("a\xC3\xA4") << 3;
        QTest::newRow("two-byte cut") << QByteArray("a\xC3") << 1;
        QTest::newRow("three-byte cut after one") << QByteArray("\xE2") << 0;
        QTest::newRow("three-byte cut after two") << QByteArray("x\xE2\x82") << 1;
        QTest::newRow("four-byte cut after three") << QByteArray("\xF0\x9F\x98") << 0;
        QTest::newRow("four-byte whole") << QByteArray("\xF0\x9F\x98\x80") << 4;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void character_split_across_ticks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, complete);
        QCOMPARE(int(ost::application_log::complete_utf8_length(bytes.toStdString())), complete);
    }

    void split_character_is_not_replaced()
    {
        drain();
        std::thread([] { std::cout << "Stra\xC3" << std::flush; }).join();
        QCOMPARE(drain(), QStringLiteral("Stra"));
        std::cout << "\x9F"
                     "e\n"
                  << std::flush;
        QCOMPARE(drain(),
                 QString::fromUtf8("\xC3\x9F"
                                   "e\n"));
        QVERIFY(!main_text().contains(QChar(QChar::ReplacementCharacter)));
    }

    void text_is_never_read_as_html_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("unfiltered") << QString();
        QTest::newRow("filtered") << QStringLiteral("<b>");
    }

    void text_is_never_read_as_html()
    {
        QFETCH(QString, filter);
        log->filter_edit->setText(filter);
        drain();
        std::cout << "<b>IMG_0001.jpg</b> &amp; <img src=\"x\">" << std::endl;
        drain();
        QVERIFY(main_view()->toPlainText().contains(QLatin1String("<b>IMG_0001.jpg</b> &amp; <img src=\"x\">")));
        log->filter_edit->clear();
    }

    void filter_keeps_matching_lines_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        const QString lines = QStringLiteral("Warning: a\n\nwarnings b\nInfo: c\nWARNING d\n");
        QTest::newRow("capitals") << "WARN"
                                  << "Warning: a\nwarnings b\nWARNING d\n";
        QTest::newRow("lower") << "info"
                               << "Info: c\n";
        QTest::newRow("no match") << "zzz"
                                  << "";
    }

    void filter_keeps_matching_lines()
    {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        log->entry(QStringLiteral("Filter")).text.clear();
        log->add_data(QStringLiteral("Filter"), QStringLiteral("Warning: a\n\nwarnings b\nInfo: c\nWARNING d\n"));
        log->tabs->setCurrentIndex(log->entry(QStringLiteral("Filter")).tab_index);
        log->filter_edit->setText(filter);
        QCOMPARE(log->entry(QStringLiteral("Filter")).view->toPlainText(), shown);
        // Text arriving under a filter rebuilds the view filtered.
        log->add_data(QStringLiteral("Filter"), QStringLiteral("warning late\ninfo late\n"));
        const QString view_text = log->entry(QStringLiteral("Filter")).view->toPlainText();
        QCOMPARE(view_text.contains(QLatin1String("warning late")), filter == QLatin1String("WARN"));
        QCOMPARE(view_text.contains(QLatin1String("info late")), filter == QLatin1String("info"));
        log->filter_edit->clear();
        QCOMPARE(log->entry(QStringLiteral("Filter")).view->toPlainText(), log->entry(QStringLiteral("Filter")).text);
        log->entry(QStringLiteral("Filter")).text.clear();
        log->tabs->setCurrentIndex(0);
    }

    void tab_bar_appears_with_second_log()
    {
        QCOMPARE(log->tabs->count(), 1 + int(log->entries.contains(QStringLiteral("Filter"))));
        if (log->tabs->count() == 1) {
            QVERIFY(!log->tabs->tabBar()->isVisible());
            log->add_data(QStringLiteral("Filter"), QString());
        }
        QVERIFY(log->tabs->tabBar()->isVisible());
        QCOMPARE(log->tabs->tabText(0), QStringLiteral("Talvane"));
    }

    void commands_run_from_the_filter_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("runs");
        QTest::newRow("exact") << "echo"
                               << "" << true;
        QTest::newRow("capitals") << "ECHO"
                                  << "" << true;
        QTest::newRow("blank and word") << "echo Word"
                                        << " Word" << true;
        QTest::newRow("letters right after") << "echoXy"
                                             << "Xy" << true;
        QTest::newRow("longest name wins") << "echolong A"
                                           << " A" << true;
        QTest::newRow("no command") << "ech"
                                    << "" << false;
    }

    void commands_run_from_the_filter_line()
    {
        QFETCH(QString, line);
        QFETCH(QString, argument);
        QFETCH(bool, runs);
        QString got = QStringLiteral("<none>");
        QString long_got = QStringLiteral("<none>");
        log->commands[QStringLiteral("echo")] = {[&](const QString& a) { got = a; }, true};
        log->commands[QStringLiteral("echolong")] = {[&](const QString& a) { long_got = a; }, true};
        log->filter_edit->setText(line);
        QTest::keyClick(log->filter_edit, Qt::Key_Return);
        if (line.startsWith(QLatin1String("echolong"))) {
            QCOMPARE(long_got, argument);
            QCOMPARE(got, QStringLiteral("<none>"));
        } else {
            QCOMPARE(got, runs ? argument : QStringLiteral("<none>"));
        }
        QCOMPARE(log->filter_edit->text(), runs ? QString() : line);
        log->filter_edit->clear();
        log->commands.erase(QStringLiteral("echo"));
        log->commands.erase(QStringLiteral("echolong"));
    }

    void help_lists_visible_commands()
    {
        drain();
        log->commands[QStringLiteral("secret")] = {[](const QString&) {}, true};
        log->commands[QStringLiteral("about")] = {[](const QString&) {}, false};
        log->filter_edit->setText(QStringLiteral("Help"));
        QTest::keyClick(log->filter_edit, Qt::Key_Return);
        QCOMPARE(drain(), QStringLiteral("List of commands:\n    about\n    help\n"));
        QCOMPARE(main_view()->toPlainText(), main_text());
        log->commands.erase(QStringLiteral("secret"));
        log->commands.erase(QStringLiteral("about"));
    }

    void saved_log_holds_every_log()
    {
        drain();
        log->add_data(QStringLiteral("Exif"), QStringLiteral("exif text\n"));
        frame_box_answerer answerer(QMessageBox::Ok);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        log->save_button->click();
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Application logs saved"));
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const QStringList saved = QDir(desktop).entryList({QStringLiteral("*.log")});
        QCOMPARE(saved.size(), 1);
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^Talvane Log (\\d+)\\.log$")).match(saved[0]);
        QVERIFY2(name.hasMatch(), qPrintable(saved[0]));
        QVERIFY(name.captured(1).toLongLong() >= before);
        QCOMPARE(answerer.text, QStringLiteral("The application logs were saved to\n%1/%2").arg(desktop, saved[0]));

        QFile file(desktop + QLatin1Char('/') + saved[0]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        const QString rule(80, QLatin1Char('-'));
        QVERIFY(content.startsWith(QStringLiteral("Application: Talvane (2.1.3)\nInstalled at: %1\nDate: ")
                                       .arg(QCoreApplication::applicationDirPath())));
        const int report_start = content.indexOf(rule + QLatin1Char('\n'));
        const int report_end = content.indexOf(rule + QStringLiteral("\n\n"), report_start + 81);
        QVERIFY(report_start > 0 && report_end > report_start);
        QCOMPARE(content.mid(report_start + 81, report_end - report_start - 81), log->network_report());
        const QString tail = content.mid(report_end + 82);
        const QString others = QStringLiteral("\n\n%1\nApplication: Exif\nexif text\n").arg(rule);
        // The main entry as it was at saving; the notice box may let more arrive.
        QVERIFY(main_text().startsWith(tail.left(tail.indexOf(QStringLiteral("\n\n") + rule))));
        QVERIFY(tail.contains(others));
        QVERIFY(tail.indexOf(QStringLiteral("Application: Exif")) <
                tail.indexOf(QStringLiteral("Application: Filter")));
        QFile::remove(file.fileName());
    }

    void missing_desktop_is_made()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().rename(desktop, desktop + QStringLiteral(".away")));
        frame_box_answerer answerer(QMessageBox::Ok);
        log->save_button->click();
        const QStringList saved = QDir(desktop).entryList({QStringLiteral("Talvane Log *.log")});
        QDir(desktop).removeRecursively();
        QDir().rename(desktop + QStringLiteral(".away"), desktop);
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Application logs saved"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(answerer.text, QStringLiteral("The application logs were saved to\n%1/%2").arg(desktop, saved[0]));
    }

    void desktop_that_cannot_be_made_is_named()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().rename(desktop, desktop + QStringLiteral(".away")));
        // A file in the way of the folder.
        QFile in_the_way(desktop);
        QVERIFY(in_the_way.open(QIODevice::WriteOnly));
        in_the_way.close();
        frame_box_answerer answerer(QMessageBox::Ok);
        log->save_button->click();
        QFile::remove(desktop);
        QDir().rename(desktop + QStringLiteral(".away"), desktop);
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Failed to save application logs"));
        QCOMPARE(
            answerer.text,
            QStringLiteral("Can't save the application logs: the folder\n%1\ndoes not exist and could not be made.")
                .arg(desktop));
    }

    void short_write_is_a_failure()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().rename(desktop, desktop + QStringLiteral(".away")));
        QVERIFY(QDir().mkpath(desktop));
        const QString name = desktop + QStringLiteral("/Talvane Log %1.log");
        // A full disk for every name the save may choose in the next seconds.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (qint64 s = now; s < now + 5; ++s)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), name.arg(s)));
        frame_box_answerer answerer(QMessageBox::Ok);
        log->save_button->click();
        QDir(desktop).removeRecursively();
        QDir().rename(desktop + QStringLiteral(".away"), desktop);
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Failed to save application logs"));
        QVERIFY2(answerer.text.startsWith(QStringLiteral("Failed to write the complete application logs to\n")),
                 qPrintable(answerer.text));
        QVERIFY(answerer.text.contains(QStringLiteral("Could only write 0/")));
    }

    void clear_asks_first_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }

    void clear_asks_first()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        log->add_data(QStringLiteral("Exif"), QStringLiteral("keep me?\n"));
        const int tabs_before = log->tabs->count();
        frame_box_answerer answerer{QMessageBox::StandardButton(answer)};
        log->clear_button->click();
        QCOMPARE(answerer.boxes_seen, 1);
        QCOMPARE(answerer.title, QStringLiteral("Clear application logs"));
        QCOMPARE(answerer.text, QStringLiteral("Do you really want to clear the application logs?"));
        QCOMPARE(log->entry(QStringLiteral("Exif")).text.isEmpty(), cleared);
        QCOMPARE(log->entry(QStringLiteral("Exif")).view->toPlainText().isEmpty(), cleared);
        QCOMPARE(log->tabs->count(), tabs_before);
        seen = main_text().size();
    }

    void network_report_lists_loopback()
    {
        const QNetworkInterface loopback = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
        if (!loopback.isValid())
            QSKIP("no loopback interface");
        const QString report = log->network_report();
        const QString head =
            QStringLiteral("Interface: lo (%1) HW: %2\n").arg(loopback.humanReadableName(), loopback.hardwareAddress());
        QVERIFY2(report.contains(head), qPrintable(report));
        const QString block = report.mid(report.indexOf(head) + head.size());
        const QString flags = block.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(flags.startsWith(QLatin1String("\tIsUp|IsRunning")), qPrintable(flags));
        QVERIFY(flags.contains(QLatin1String("IsLoopBack")));
        QVERIFY(block.contains(QLatin1String("\tAddress: 127.0.0.1/8\n")));
    }

    void network_report_window()
    {
        log->network_button->click();
        auto* report = qobject_cast<QTextEdit*>(QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT((report = qobject_cast<QTextEdit*>(QApplication::activeModalWidget())) != nullptr,
                                 slow_work_ms);
        QCOMPARE(report->windowTitle(), QStringLiteral("Network report"));
        QVERIFY(report->isReadOnly());
        QCOMPARE(report->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(report->toPlainText(), log->network_report());
        QPointer<QTextEdit> guard(report);
        report->close();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), slow_work_ms);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--fork-while-printing") == 0)
        return fork_while_printing(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--fork-with-stdio-locks") == 0)
        return fork_with_stdio_locks(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--fork-while") == 0)
        return fork_while(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--destroy-while-writing") == 0)
        return destroy_while_writing(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--lines-to-file") == 0)
        return lines_to_file(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--fatal-after-output") == 0)
        return fatal_after_output(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--flush-then-wait") == 0)
        return flush_then_wait(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--partial-line-at-exit") == 0)
        return partial_line_at_exit(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_application_log suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_application_log.moc"
