// The console tee and the log window under heavy output: single characters
// written without a line break, and opening the window after much output
// while it was hidden (the longest time the event loop is held, and the
// time until everything is shown).
//   QT_QPA_PLATFORM=offscreen bench_application_log [characters] [megabytes]

// Local
#include "ost/frame/application_log.h"

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

// STL
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char* argv[])
{
    const long characters = argc > 1 ? std::atol(argv[1]) : 80000;
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 10;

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
    std::cout << "last line\n" << std::flush;

    QTextEdit* view = log->entry(QCoreApplication::applicationName()).view;
    log->open_log_window();
    double longest_ms = 0;
    clock.restart();
    QElapsedTimer step;
    step.start();
    log->tick();
    longest_ms = step.nsecsElapsed() / 1e6;
    while (!log->entry(QCoreApplication::applicationName()).text.endsWith(QLatin1String("last line\n"))) {
        step.restart();
        QCoreApplication::processEvents();
        longest_ms = std::max(longest_ms, step.nsecsElapsed() / 1e6);
        if (std::getenv("BENCH_STEPS"))
            std::fprintf(stderr, "%.1f ", step.nsecsElapsed() / 1e6);
    }
    const double shown_ms = clock.nsecsElapsed() / 1e6;
    const long shown_bytes = long(view->toPlainText().toUtf8().size());
    (void)log;

    ost::application_log::destroy();
    std::cout.rdbuf(terminal);
    std::printf("tee, %ld single characters without line break: %.1f ms\n", characters, tee_ms);
    std::printf("log window opened after %ld MB: longest event-loop step %.1f ms, all shown after %.1f ms, "
                "%ld bytes in the view\n",
                megabytes, longest_ms, shown_ms, shown_bytes);
    return 0;
}
