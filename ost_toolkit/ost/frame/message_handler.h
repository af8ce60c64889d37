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
// application log sees it. Safe on any thread.
void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
}
