#pragma once

// Whether a process still moves, for the suites that wait for child
// processes: a wait calls a child stuck only once it has stood still for a
// long while, never because it took long. A loaded machine makes a child
// slow, not still: while it waits for a processor it is runnable.
// Read with plain system calls, never through stdio: a forked child of a
// program whose other threads print may call it.

// Local
#include "test_patience.h"

// Qt
#include <QElapsedTimer>
#include <QProcess>

// STL
#include <cstdio>
#include <cstring>

// POSIX
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

class process_movement
{
public:
    explicit process_movement(pid_t process) : process(process) { still.start(); }

    // Looks at the process: it moved when it is runnable or has used
    // processor time since the last look. Gives how long it has stood still,
    // in milliseconds; 0 when it is gone (an ended child is the waiter's to see).
    qint64 still_for()
    {
        char state = 0;
        unsigned long long ticks = 0;
        if (!read_stat(state, ticks))
            return 0;
        if (state == 'R' || ticks != last_ticks) {
            last_ticks = ticks;
            still.restart();
        }
        return still.elapsed();
    }

private:
    bool read_stat(char& state, unsigned long long& ticks) const
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", int(process));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[1024];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0)
            return false;
        text[got] = '\0';
        // The name, in parentheses, may hold blanks and parentheses itself.
        const char* after_name = std::strrchr(text, ')');
        unsigned long long user_ticks = 0;
        unsigned long long system_ticks = 0;
        if (!after_name ||
            std::sscanf(after_name + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state, &user_ticks,
                        &system_ticks) != 3)
            return false;
        ticks = user_ticks + system_ticks;
        return true;
    }

    pid_t process;
    unsigned long long last_ticks = ~0ull;
    QElapsedTimer still;
};

// Waits for the started child to finish as long as still_for(), how long in
// milliseconds it has shown no progress, stays under still_ms; else kills it
// and gives false.
template <class Still>
inline bool finish_while_moving(QProcess& child, int still_ms, Still still_for)
{
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(100)) {
        if (child.state() != QProcess::NotRunning && still_for() >= still_ms) {
            child.kill();
            child.waitForFinished(30000);
            return false;
        }
    }
    return true;
}

// Waits for child to finish as long as it moves; once it has stood still for
// still_ms it is killed and false given.
// A child that never started gives false as well.
inline bool finish_unless_stuck(QProcess& child, int still_ms = stuck_after_ms)
{
    if (child.state() == QProcess::Starting)
        child.waitForStarted(still_ms);
    if (child.state() == QProcess::NotRunning)
        return child.error() != QProcess::FailedToStart;
    process_movement movement(pid_t(child.processId()));
    return finish_while_moving(child, still_ms, [&movement] { return movement.still_for(); });
}
