#pragma once

// Qt
#include <QProcess>

// POSIX
#include <sys/types.h>

namespace ost
{
// The ExifTool child process, which ends with the program however the program
// ends: ExifTool in -stay_open mode keeps polling a closed standard input for
// ever. The kernel kills the child when the thread that started it ends, so
// start it on a thread that outlives the process (the worker thread, which
// ends only after the process has been closed).
class exiftool_process : public QProcess
{
public:
    explicit exiftool_process(QObject* parent = nullptr);

    // Starts ExifTool with the program and arguments set. Its child asks to
    // die with this thread in a fork handler, before fork returns there: Qt's
    // child first waits for a word from the parent, which a parent killed in
    // that moment never sends.
    void start_child(OpenMode mode);

protected:
    // Runs in the child between fork and exec: async-signal-safe calls only.
    void setupChildProcess() override;

private:
    const pid_t parent_pid;
};
}
