#pragma once

// Qt
#include <QString>
#include <QtGlobal>

namespace ost
{
// Stores the verbose flag; installs ost::message_handler, or Qt's default
// handler when install is false.
void install_message_handler(bool install, bool verbose);

// Writes every Qt message with its level prefix to std::cout (debug, info,
// warning) or std::cerr (critical, fatal) under one process-wide lock, so the
// application log sees it. Safe on any thread. A fatal message on the GUI
// thread then shows the "Fatal error" box, after which Qt ends the process;
// while no GUI platform is up (none could be loaded, or there is no
// QGuiApplication) the process ends at once with EXIT_FAILURE, not a signal.
// When the application object could not load its platform, the fatal line
// follows one that says the application needs a graphical session. Before a
// fatal message ends the process, buffered standard output is written out.
void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The lock each message is formatted and written under, for the application
// log's fork handlers. Whoever holds it waits for nothing but the log's tees
// and the console.
void lock_message_output();
void unlock_message_output();
}
