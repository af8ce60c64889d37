#pragma once

// The application names the settings are kept under, and the preset types
// registered, as the renaming suites need them before their first test; and a
// guard that keeps a read blocked on a FIFO from hanging a suite.

// Local
#include "test_patience.h"
#include "renaming/presets_model.h"

// Qt
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

// STL
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// POSIX
#include <fcntl.h>
#include <unistd.h>

inline void set_up_presets_application()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
    presets_model::register_metatypes();
}

// A reader blocked in open(2) of the FIFO gets through (and reads nothing)
// once a writer opens it; without a reader the open fails and does nothing.
// Until stopped, the guard does that for every reader that is still blocked
// after the bound, and notes that it had to.
class fifo_release_guard
{
public:
    fifo_release_guard(const QString& fifo, std::chrono::milliseconds bound)
        : fifo(QFile::encodeName(fifo)), thread([this, bound] { run(bound); })
    {
    }
    ~fifo_release_guard() { stop(); }

    // True when a reader was still blocked after the bound.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        return released;
    }

private:
    void run(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, bound, [this] { return stopping; }))
            return;
        released = true;
        while (!stopping) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping; });
        }
    }

    const QByteArray fifo;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> released{false};
    std::thread thread; // last: it starts once the rest is built
};
