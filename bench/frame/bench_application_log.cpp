// The console tee and the log window under heavy output: single characters
// written without a line break, opening the window after much output while it
// was hidden (the longest time the event loop is held, and the time until
// everything is shown), and printf of many lines to a file and to a pipe with
// the log installed against without it (each run in a child process of its
// own; the best of three).
//   QT_QPA_PLATFORM=offscreen bench_application_log [characters] [megabytes] [printf lines]

// Local
#include "ost/frame/application_log.h"

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>

// STL
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
const char* const printf_child = "--printf-lines";

// Child: writes `lines` lines with printf to its standard output and reports
// the time taken, flushes included, on standard error.
int print_lines(int argc, char** argv)
{
    const bool with_log = std::strcmp(argv[2], "with") == 0;
    const long lines = std::atol(argv[3]);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench"));
    if (with_log)
        ost::application_log::create(&app);
    QElapsedTimer clock;
    clock.start();
    for (long index = 0; index < lines; ++index)
        std::printf("line %ld of the printf run\n", index);
    std::cout.flush();
    std::fflush(nullptr);
    const double ms = clock.nsecsElapsed() / 1e6;
    ost::application_log::destroy();
    std::fprintf(stderr, "printf ms: %.1f\n", ms);
    return 0;
}

// The best time of three child runs, in ms; standard output to `file`, or to a pipe when empty.
double printf_run(const QString& with, long lines, const QString& file)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        if (!file.isEmpty())
            child.setStandardOutputFile(file);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(printf_child), with, QString::number(lines)});
        if (!child.waitForFinished(600000))
            return -1;
        child.readAllStandardOutput();
        const QRegularExpressionMatch ms = QRegularExpression(QStringLiteral("printf ms: ([0-9.]+)"))
                                               .match(QString::fromUtf8(child.readAllStandardError()));
        if (!ms.hasMatch())
            return -1;
        const double time = ms.captured(1).toDouble();
        best = best < 0 ? time : std::min(best, time);
    }
    return best;
}
}

int main(int argc, char* argv[])
{
    if (argc > 3 && std::strcmp(argv[1], printf_child) == 0)
        return print_lines(argc, argv);
    const long characters = argc > 1 ? std::atol(argv[1]) : 80000;
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 10;
    const long printf_lines = argc > 3 ? std::atol(argv[3]) : 1000000;

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench"));
    // A string console beneath the tee, so the terminal stays quiet.
    std::ostringstream console;
    std::streambuf* terminal = std::cout.rdbuf(console.rdbuf());
    ost::application_log::create(&app);
    ost::application_log* log = ost::application_log::instance();

    QElapsedTimer clock;
    clock.start();
    for (long index = 0; index < characters; ++index)
        std::cout << 'x';
    std::cout << '\n' << std::flush;
    const double tee_ms = clock.nsecsElapsed() / 1e6;

    // The window is hidden: the capture keeps the text.
    const std::string line = std::string(99, 'y') + '\n';
    const long lines = megabytes * 1024 * 1024 / long(line.size());
    for (long index = 0; index < lines - 1; ++index)
        std::cout << line;
    const QString last_line = QStringLiteral("bench: last line\n");
    std::cout << last_line.toStdString() << std::flush;

    QTextEdit* view = log->entry(QCoreApplication::applicationName()).view;
    log->open_log_window();
    double longest_ms = 0;
    clock.restart();
    QElapsedTimer step;
    step.start();
    log->tick();
    longest_ms = step.nsecsElapsed() / 1e6;
    // Qt's own warnings may arrive after the bench's last line.
    int searched = 0;
    auto last_line_shown = [&] {
        const QString& text = log->entry(QCoreApplication::applicationName()).text;
        const bool found = text.indexOf(last_line, std::max(0, searched - last_line.size())) >= 0;
        searched = text.size();
        return found;
    };
    while (!last_line_shown()) {
        if (clock.elapsed() > 300000) {
            std::fprintf(stderr, "the log window did not show the last line within 300 s\n");
            return 1;
        }
        step.restart();
        QCoreApplication::processEvents();
        longest_ms = std::max(longest_ms, step.nsecsElapsed() / 1e6);
        if (std::getenv("BENCH_STEPS"))
            std::fprintf(stderr, "%.1f ", step.nsecsElapsed() / 1e6);
    }
    const double shown_ms = clock.nsecsElapsed() / 1e6;
    const long shown_bytes = long(view->toPlainText().toUtf8().size());

    ost::application_log::destroy();
    std::cout.rdbuf(terminal);
    std::printf("tee, %ld single characters without line break: %.1f ms\n", characters, tee_ms);
    std::printf("log window opened after %ld MB: longest event-loop step %.1f ms, all shown after %.1f ms, "
                "%ld bytes in the view\n",
                megabytes, longest_ms, shown_ms, shown_bytes);
    // C stdio leads into std::cout for the rest of the process.
    std::cout.flush();

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("printf.txt"));
    for (const QString& target : {file, QString()}) {
        const double without_ms = printf_run(QStringLiteral("without"), printf_lines, target);
        const double with_ms = printf_run(QStringLiteral("with"), printf_lines, target);
        if (without_ms <= 0 || with_ms < 0) {
            std::fprintf(stderr, "a printf run failed\n");
            return 1;
        }
        std::printf("printf, %ld lines to a %s: %.1f ms with the log, %.1f ms without, ratio %.2f\n", printf_lines,
                    target.isEmpty() ? "pipe" : "file", with_ms, without_ms, with_ms / without_ms);
    }
    return 0;
}
