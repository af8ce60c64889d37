/*
 * Runs on the worker thread and owns the ExifTool process in stay-open mode. Requests queue as
 * tasks; execute_task sends only the first task, followed by its execute line. read_output feeds
 * standard output into the answer buffer until that id's ready line arrives, hands the answer to
 * the task's response and sends the next task. busy and expected_id tie the task in flight to the
 * answer it waits for. A failed start, an unexpected end, an oversized answer, abort or shutdown
 * fail every queued task with exif_error_no_process and record why in the bridge's shared atomics.
 */
#include "ost/exiftool/exiftool_worker.h"

// Local
#include "ost/exiftool/exiftool.h"
#include "ost/exiftool/exiftool_process.h"
#include "ost/exiftool/exiftool_program.h"

// Qt
#include <QCoreApplication>
#include <QFileInfo>
#include <QtDebug>

namespace ost
{
namespace
{
// Standard output is read in chunks of this size.
constexpr qint64 chunk_size = 2048;
// The first write plus up to ten retries; a write that returns an error still uses up an attempt.
constexpr int write_attempts = 11;
}

exiftool_worker::exiftool_worker()
{
    process = new exiftool_process(this);
    // read() and bytesAvailable() in read_output use the current read channel, so they must refer
    // to standard output.
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::readyReadStandardOutput, this, &exiftool_worker::read_output);

    const QString program = exiftool_program();
    // This only logs; start() reports the actual failure when the process cannot be launched.
    if (!QFileInfo::exists(program))
        qCritical("exiftool: Executable '%s' does not exist...", qUtf8Printable(program));

    process->setProgram(program);
    // "-stay_open 1 -@ -" makes ExifTool read argument lines from standard input until it is told
    // to stop; everything after -common_args applies to every command, so each answer comes sorted
    // in the argument format that parse_tags reads.
    process->setArguments({QStringLiteral("-stay_open"), QStringLiteral("1"), QStringLiteral("-@"), QStringLiteral("-"),
                           QStringLiteral("-common_args"), QStringLiteral("-charset"), QStringLiteral("filename=utf8"),
                           QStringLiteral("-args"), QStringLiteral("-sort"), QStringLiteral("-fast"),
                           QStringLiteral("-userParam"),
                           QStringLiteral("processOwner=%1").arg(QCoreApplication::applicationName())});

    connect(process, &QProcess::readyReadStandardError, this, &exiftool_worker::on_process_stderr);
    connect(process, &QProcess::stateChanged, this, &exiftool_worker::on_process_state_changed);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &exiftool_worker::on_process_finished);
}

exiftool_worker::~exiftool_worker()
{
    // The handlers must not run on a half-destroyed worker.
    process->disconnect(this);
    // While ending is set, read_output discards output and on_process_finished treats the end as
    // planned rather than as a lost process.
    ending = true;
    shutdown_process();
    fail_all_tasks();
}

QByteArray exiftool_worker::make_execute_command(int id)
{
    // Id 7 gives "\n-execute7\n"; the leading line feed ends the request's last argument line even
    // when the data has no trailing one.
    return QStringLiteral("\n-execute%1\n").arg(id).toUtf8();
}

QByteArray exiftool_worker::make_ready_marker(int id)
{
    // Must match the marker that exiftool_answer_buffer::take_answer builds for the same id.
    return QStringLiteral("{ready%1}").arg(id).toUtf8();
}

bool exiftool_worker::start()
{
    process->start_child(QIODevice::ReadWrite);
    const bool started = process->waitForStarted(2000);
    // A successful start clears every failure flag, so requests are sent again instead of failing
    // at once.
    if (started) {
        exiftool::unavailable = false;
        exiftool::process_lost = false;
        exiftool::failure = static_cast<int>(exiftool_failure::none);
    } else {
        mark_lost(static_cast<int>(exiftool_failure::not_started));
        qWarning("%s: Could not start exiftool: %s (%d).", "bool ost::exiftool_worker::start()",
                 qUtf8Printable(process->errorString()), static_cast<int>(process->error()));
    }
    return started;
}

void exiftool_worker::mark_lost(int why)
{
    // failure is stored before process_lost, so a thread that sees process_lost true also reads
    // the matching reason.
    exiftool::failure = why;
    exiftool::process_lost = true;
}

void exiftool_worker::report_gone()
{
    // Once per retry: a dead process would otherwise log for every file.
    if (!exiftool::gone_reported.exchange(true))
        qWarning("%s: Not writing: Process is not running.", "bool ost::exiftool_worker::write(const QString&)");
}

void exiftool_worker::abort()
{
    // Set while killing, so the finished handler neither logs nor fails tasks a second time; abort
    // fails them itself below.
    ending = true;
    output_buffer.clear();
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    ending = false;
    // A recorded not_started reason is kept, so last_failure still reports a program that never
    // ran rather than stopped.
    if (exiftool::failure.load() != static_cast<int>(exiftool_failure::not_started))
        mark_lost(static_cast<int>(exiftool_failure::stopped));
    else
        exiftool::process_lost = true;
    output_buffer.clear();
    fail_all_tasks();
}

void exiftool_worker::add_task(exif_response* response, QByteArray data)
{
    if (!response)
        return;
    tasks.append({response, data});
    execute_task();
}

void exiftool_worker::execute_task()
{
    // Only one command is in flight at a time; the next one is sent from read_output once this
    // answer has been taken.
    if (busy || tasks.isEmpty())
        return;
    if (process->state() != QProcess::Running) {
        // A missing or ended ExifTool cannot answer: fail at once instead of
        // letting every request run into its time-out.
        report_gone();
        exiftool::unavailable = true;
        exiftool::process_lost = true;
        fail_all_tasks();
        return;
    }
    busy = true;
    const exiftool_task& task = tasks.first();
    // The response's id names both the execute line and the ready marker that is awaited.
    expected_id = task.response->id();
    QByteArray bytes = task.data + make_execute_command(expected_id);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // A write that stops short fails every queued task, not only this one.
    if (!write(QString::fromUtf8(bytes))) {
        busy = false;
        fail_all_tasks();
    }
}

bool exiftool_worker::write(const QString& text)
{
    const char* signature = "bool ost::exiftool_worker::write(const QString&)";
    if (process->state() != QProcess::Running) {
        // During a planned end a closed process is expected and is not logged.
        if (!ending)
            report_gone();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (is_verbose)
        qDebug("%s: Writing '%s' to process.", signature, bytes.constData());
    qint64 accepted = 0;
    int attempts = 0;
    // Short or failed writes are retried from the first byte not yet accepted, up to
    // write_attempts times in all.
    while (accepted < bytes.size() && attempts < write_attempts) {
        ++attempts;
        const qint64 written = process->write(bytes.constData() + accepted, bytes.size() - accepted);
        if (written < 0) {
            qWarning("%s: Failed to write to process: %s (%d).", signature, qUtf8Printable(process->errorString()),
                     static_cast<int>(process->error()));
            continue;
        }
        accepted += written;
    }
    if (accepted != bytes.size()) {
        qCritical("%s: Couldn't write all data. Wrote %d/%d bytes after %d attempts.", signature,
                  static_cast<int>(accepted), static_cast<int>(bytes.size()), attempts);
        return false;
    }
    return true;
}

void exiftool_worker::read_output()
{
    const char* signature = "void ost::exiftool_worker::read_output()";
    if (ending) {
        // Nobody waits for the rest of a process that is being ended.
        process->readAllStandardOutput();
        return;
    }
    char chunk[chunk_size];
    while (process->bytesAvailable() > 0) {
        const qint64 count = process->read(chunk, chunk_size);
        if (count < 0) {
            qWarning("%s: Reading process output failed: %s (%d).", signature, qUtf8Printable(process->errorString()),
                     static_cast<int>(process->error()));
            break;
        }
        if (count == 0)
            break;
        output_buffer.append(QByteArray(chunk, static_cast<int>(count)));
        // The limit counts unfinished bytes too, so an answer whose ready line never comes cannot
        // grow without bound.
        if (output_buffer.pending().size() > exiftool::max_answer_bytes) {
            // An answer this large is no metadata: ExifTool is lost.
            qWarning("%s: Answer longer than %d bytes; ending exiftool.", signature, exiftool::max_answer_bytes);
            // abort() kills the process and fails every queued task; nothing more is read from
            // this process.
            abort();
            return;
        }
        if (!busy) {
            // Nothing was asked: keep the bytes for the next command's answer.
            qCritical("%s: Got expected output marker but the command queue is empty?", signature);
            continue;
        }
        QByteArray answer;
        // One read may complete this answer and, in theory, the next ones.
        while (busy && output_buffer.take_answer(expected_id, answer)) {
            exiftool_task task = tasks.takeFirst();
            busy = false;
            // busy is cleared first so that execute_task can send the next task; the loop then
            // waits for the new expected_id.
            task.response->set_output(answer);
            execute_task();
        }
    }
}

void exiftool_worker::fail_all_tasks()
{
    busy = false;
    // The queue is copied and emptied before any response is told, so the loop walks a fixed list
    // and each task fails exactly once.
    const QList<exiftool_task> failed = tasks;
    tasks.clear();
    for (const exiftool_task& task : failed)
        task.response->set_error(exif_error_no_process);
}

bool exiftool_worker::shutdown()
{
    ending = true;
    const bool done = shutdown_process();
    fail_all_tasks();
    return done;
}

bool exiftool_worker::shutdown_process()
{
    const char* signature = "bool ost::exiftool_worker::shutdown()";
    // A busy process gets fewer but longer waits: 5 × 1000 ms against 25 × 200 ms, about five
    // seconds of waiting either way.
    const int limit = busy ? 5 : 25;
    const int wait_ms = busy ? 1000 : 200;
    int iteration = 0;
    for (;;) {
        if (process->state() == QProcess::NotRunning || iteration >= limit) {
            qDebug("%s: Did %d iterations, state: %d", signature, iteration, static_cast<int>(process->state()));
            // After limit rounds this returns false if the process is still running.
            return process->state() == QProcess::NotRunning;
        }
        // "-stay_open" followed by "0" asks ExifTool to leave its stay-open loop; the request is
        // sent again on every round.
        if (!write(QStringLiteral("-stay_open\n0\n")))
            qDebug("%s: Failed to write close command.", signature);
        if (process->waitForFinished(wait_ms)) {
            qDebug("%s: Process finished on iteration %d", signature, iteration);
            continue;
        }
        // Terminate on every round but the last, kill on the last: with a limit of 5, rounds 0 to
        // 3 send terminate and round 4 sends kill.
        if (iteration < limit - 1) {
            qDebug("%s: Sending termination signal to process.", signature);
            process->terminate();
        } else {
            qDebug("%s: Sending kill signal to process.", signature);
            process->kill();
        }
        ++iteration;
    }
}

void exiftool_worker::on_process_stderr()
{
    const QByteArray text = process->readAllStandardError();
    qDebug("exiftool cerr: '%s'", text.constData());
}

void exiftool_worker::on_process_state_changed(QProcess::ProcessState state)
{
    if (is_verbose)
        qDebug("exiftool process changed state to %d.", static_cast<int>(state));
}

void exiftool_worker::on_process_finished(int exit_code, QProcess::ExitStatus exit_status)
{
    // Deliver what was answered before the end.
    read_output();
    if (is_verbose) {
        qDebug("exiftool process finshed with code %d (%d).", exit_code, static_cast<int>(exit_status));
        const QByteArray out = process->readAllStandardOutput();
        const QByteArray err = process->readAllStandardError();
        qDebug("In stdout: '%s'.", out.constData());
        qDebug("In stderr: '%s'.", err.constData());
    }
    // A planned end comes from abort or shutdown, which fail the queued tasks themselves.
    if (ending)
        return;
    mark_lost(static_cast<int>(exiftool_failure::stopped));
    // Logs only when a request was actually lost with the process.
    if (!tasks.isEmpty())
        report_gone();
    exiftool::unavailable = true;
    fail_all_tasks();
}

void exiftool_worker::verbose(bool value)
{
    is_verbose = value;
}

void exiftool_worker::do_ping(bool value)
{
    ping = value;
}

bool exiftool_worker::send_restart()
{
    const char* signature = "bool ost::exiftool_worker::send_restart()";
    // A running process is first asked to quit and is killed after 500 ms; the loop then comes
    // round again to start a new one.
    for (;;) {
        if (process->state() == QProcess::NotRunning) {
            process->start_child(restart_open_mode);
            qDebug("%s: Waiting for exiftool to start.", signature);
            if (!process->waitForStarted(5000))
                qWarning("%s: Could not start exiftool: %s (%d).", signature, qUtf8Printable(process->errorString()),
                         static_cast<int>(process->error()));
            const bool running = process->state() == QProcess::Running;
            if (running) {
                // Clearing gone_reported lets the next loss of the process be logged once more.
                exiftool::gone_reported = false;
                exiftool::unavailable = false;
                exiftool::process_lost = false;
            }
            // When the start fails, this returns false without another attempt.
            return running;
        }
        write(QStringLiteral("-stay_open\n0\n"));
        if (!process->waitForFinished(500))
            process->kill();
    }
}
}
