#pragma once

// Qt
#include <QByteArray>
#include <QEventLoop>
#include <QObject>

// STL
#include <atomic>

namespace ost
{
// Why an answer did not arrive.
enum exif_error
{
    exif_error_timeout = 0, // the wait for the answer timed out
    exif_error_no_process = 1, // ExifTool is missing or has ended
};

// One ExifTool request's result.
//
// Threads: created and waited for on the requesting thread; the worker thread
// stores the answer and completes it. `output` is written before `ok` is
// published (release); readers load `ok` (acquire) before reading `output`.
class exif_response : public QObject
{
    Q_OBJECT

public:
    explicit exif_response(int id, QObject* parent = nullptr);

    // Waits on the calling thread for at most `ms` milliseconds, running a
    // local event loop without user input (or with the given flags). True when
    // the answer arrived and the response was not cancelled. The response may
    // be deleted by an event handled meanwhile (a shutdown of the bridge); the
    // wait then returns false.
    bool wait(int ms);
    bool wait(int ms, QEventLoop::ProcessEventsFlags flags);

    // Worker side: each completes the response once and is the last use the
    // worker makes of it.
    void set_ready();
    void set_error(ost::exif_error e);
    // Worker side: stores the answer, then completes the response.
    void set_output(const QByteArray& bytes);
    // True once the worker has completed the response and let go of it: the
    // requester may then delete it (otherwise it lives until the bridge shuts
    // down, as a child of the worker thread object).
    bool released_by_worker() const;

    bool is_ok() const;
    // Set once the response can no longer become ready (no process).
    bool has_failed() const;
    QByteArray data() const;
    // Requesting thread, after `wait` returned true: hands over the answer and
    // frees it here, so answers do not pile up until the bridge shuts down.
    QByteArray take_data();
    void cancel();

    int id() const { return response_id; }
    qint64 created_ms() const { return created; }

signals:
    void ready(ost::exif_response* request);
    void error(ost::exif_error);
    void finished();

private:
    const int response_id;
    std::atomic<bool> ok{false};
    std::atomic<bool> cancelled{false};
    // Set once the response can no longer become ready (no process).
    std::atomic<bool> failed{false};
    // Set after the last signal of set_ready or set_error.
    std::atomic<bool> released{false};
    QByteArray output;
    const qint64 created;
};
}

Q_DECLARE_METATYPE(ost::exif_response*)
Q_DECLARE_METATYPE(ost::exif_error)
