#include "ost/exiftool/exif_response.h"

// Qt
#include <QDateTime>
#include <QPointer>
#include <QTimer>

// STL
#include <utility>

namespace ost
{
exif_response::exif_response(int id, QObject* parent)
    : QObject(parent), response_id(id), created(QDateTime::currentMSecsSinceEpoch())
{}

bool exif_response::wait(int ms)
{
    return wait(ms, QEventLoop::ExcludeUserInputEvents);
}

bool exif_response::wait(int ms, QEventLoop::ProcessEventsFlags flags)
{
    auto settled = [this] {
        return ok.load(std::memory_order_acquire) || failed.load(std::memory_order_acquire) ||
            cancelled.load(std::memory_order_acquire);
    };
    if (ms > 0 && !settled()) {
        // A local loop instead of polling: it ends on `finished` (queued from
        // the worker thread) or on the time-out, and holds back user input.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &exif_response::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        timer.start(ms);
        // The answer may have come between the first look and the connection.
        if (!settled()) {
            const QPointer<exif_response> self(this);
            loop.exec(flags);
            if (!self)
                return false;
        }
    }
    if (cancelled.load(std::memory_order_acquire))
        return false;
    if (ok.load(std::memory_order_acquire))
        return true;
    if (failed.load(std::memory_order_acquire))
        return false;
    emit error(exif_error_timeout);
    emit finished();
    return false;
}

void exif_response::set_ready()
{
    if (!cancelled.load(std::memory_order_acquire)) {
        ok.store(true, std::memory_order_release);
        emit ready(this);
        emit finished();
    }
    // Last touch: from here on the requester may delete the response.
    released.store(true, std::memory_order_release);
}

void exif_response::set_error(exif_error e)
{
    if (!cancelled.load(std::memory_order_acquire)) {
        ok.store(false, std::memory_order_release);
        if (e != exif_error_timeout)
            failed.store(true, std::memory_order_release);
        emit error(e);
        emit finished();
    }
    released.store(true, std::memory_order_release);
}

void exif_response::set_output(const QByteArray& bytes)
{
    if (!cancelled.load(std::memory_order_acquire))
        output = bytes;
    set_ready();
}

bool exif_response::released_by_worker() const
{
    return released.load(std::memory_order_acquire);
}

bool exif_response::is_ok() const
{
    return ok.load(std::memory_order_acquire) && !cancelled.load(std::memory_order_acquire);
}

bool exif_response::has_failed() const
{
    return failed.load(std::memory_order_acquire);
}

QByteArray exif_response::data() const
{
    return ok.load(std::memory_order_acquire) ? output : QByteArray();
}

QByteArray exif_response::take_data()
{
    // Once `ok` is set the worker no longer touches `output`.
    return ok.load(std::memory_order_acquire) ? std::exchange(output, QByteArray()) : QByteArray();
}

void exif_response::cancel()
{
    cancelled.store(true, std::memory_order_release);
}
}
