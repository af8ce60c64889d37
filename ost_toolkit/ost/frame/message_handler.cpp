#include "ost/frame/message_handler.h"

// Local
#include "ost/frame/copy_streambuf.h"
#include "ost/frame/stdio_capture.h"

// Qt
#include <QApplication>
#include <QBasicMutex>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMutexLocker>
#include <QThread>

// STL
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace ost
{
namespace
{
std::atomic<bool> verbose_messages{false};

// Constant-initialised and never destroyed: messages reported while other
// statics are torn down still find it. Always taken before the log's mutex.
QBasicMutex output_lock;

const char* level_prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug: ";
    case QtWarningMsg:
        return "Warning: ";
    case QtCriticalMsg:
        return "Critical: ";
    case QtFatalMsg:
        return "Fatal: ";
    case QtInfoMsg:
        return "Info: ";
    }
    return nullptr;
}

// A box needs a platform plugin: while the application object fails to load
// one, it exists already but no window can be made.
bool gui_platform_up()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QGuiApplication::platformName().isEmpty();
}

// The application object could not reach a display (or load its plugin).
bool gui_platform_failed()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName().isEmpty();
}
}

void install_message_handler(bool install, bool verbose)
{
    verbose_messages = verbose;
    qInstallMessageHandler(install ? message_handler : nullptr);
}

void lock_message_output()
{
    output_lock.lock();
}

void unlock_message_output()
{
    output_lock.unlock();
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile"))
        return;

    // Qt formats under a lock of its own; doing it under ours as well keeps
    // Qt's free whenever ours is, as when the application log lets a fork go on.
    QMutexLocker lock(&output_lock);
    QByteArray line = qFormatLogMessage(type, context, message).toUtf8();
    if ((verbose_messages || type == QtFatalMsg) && context.file && context.function) {
        line += " (";
        line += context.file;
        line += ':';
        line += QByteArray::number(context.line);
        line += ", ";
        line += context.function;
        line += ')';
    }

    const char* prefix = level_prefix(type);
    if (!prefix)
        return;
    line.prepend(prefix);
    line += '\n';
    // Qt's own line speaks of plugins and reinstalling; the user first reads
    // what is missing.
    if (type == QtFatalMsg && gui_platform_failed()) {
        line.prepend(QCoreApplication::applicationName().toUtf8() +
                     " needs a graphical session (X11): DISPLAY is not set or cannot be reached.\n");
    }
    std::ostream& stream = (type == QtCriticalMsg || type == QtFatalMsg) ? std::cerr : std::cout;
    // One write per message, so the log's tee receives the line whole.
    stream.write(line.constData(), line.size());
    stream.flush();
    lock.unlock();

    if (type == QtFatalMsg) {
        // The flush of std::cerr has flushed std::cout, which is tied to it;
        // every thread's unfinished console line and the console's stdio
        // blocks go out too before the end, which after this handler is
        // abort(). Not fflush(nullptr): it would wait for every FILE, one a
        // thread may hold for as long as it reads.
        copy_streambuf<char>::write_out_all();
        stdio_capture::flush_console();
        if (!gui_platform_up()) {
            // Qt's own end would be abort(): a crash signal for what is a
            // plain failure to start (no display, say). The line is out.
            std::_Exit(EXIT_FAILURE);
        }
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app && QThread::currentThread() == app->thread()) {
            QMessageBox::critical(
                nullptr, QCoreApplication::translate("QObject", "Fatal error"),
                QCoreApplication::translate("QObject", "%1 encountered a fatal error and must be terminated:\n%2")
                    .arg(QGuiApplication::applicationDisplayName(), message),
                QMessageBox::Ok, QMessageBox::NoButton);
        }
    }
}
}
