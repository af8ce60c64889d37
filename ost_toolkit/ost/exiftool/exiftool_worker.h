#pragma once

// Local
#include "ost/exiftool/exif_response.h"
#include "ost/exiftool/exiftool_answer_buffer.h"

// Qt
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QProcess>

// STL
#include <atomic>

namespace ost
{
class exiftool_process;

// One queued command: the worker does not own `response` (its parent is the
// worker thread object).
struct exiftool_task
{
    exif_response* response = nullptr;
    QByteArray data;
};

// Owns the long-running ExifTool process and keeps one command in flight.
//
// Threads: constructed on the requesting thread, then moved to the thread
// "Exiftol IO Worker"; every slot and every process handler runs there, and
// only there are the members touched (the two flags are atomic because the
// static setters write them from elsewhere). The process is started there too
// and dies with that thread, so the thread must not end before the process
// has been closed.
class exiftool_worker : public QObject
{
    Q_OBJECT

public:
    exiftool_worker();
    ~exiftool_worker() override;

    static QByteArray make_execute_command(int id);
    // The ready marker's text; the line end after it is matched separately.
    static QByteArray make_ready_marker(int id);

public slots:
    bool send_restart();
    void read_output();
    void execute_task();
    bool start();
    bool shutdown();
    void add_task(ost::exif_response* response, QByteArray data);
    void verbose(bool value = true);
    void do_ping(bool value = true);
    // Kills the process and fails every queued command.
    void abort();

private slots:
    void on_process_stderr();
    void on_process_state_changed(QProcess::ProcessState state);
    void on_process_finished(int exit_code, QProcess::ExitStatus exit_status);

private:
    bool write(const QString& text);
    // Completes every queued command as failed: the process is gone.
    void fail_all_tasks();
    bool shutdown_process();
    void report_gone();
    void mark_lost(int why);

    exiftool_process* process = nullptr;
    QIODevice::OpenMode restart_open_mode = QIODevice::ReadWrite | QIODevice::Text | QIODevice::Unbuffered;
    std::atomic<bool> is_verbose{false};
    std::atomic<bool> ping{false};
    QList<exiftool_task> tasks;
    bool busy = false;
    int expected_id = -1; // id of the command in flight
    exiftool_answer_buffer output_buffer;
    // The process is being ended on purpose: its end is no failure.
    bool ending = false;
};
}
