#include "ost/exiftool/exiftool_process.h"

// POSIX
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ost
{
namespace
{
// Set on the thread that starts ExifTool, for that start only; the child of a
// fork has the forking thread's copy. Other forks (a detached start, another
// program's) are left alone.
thread_local pid_t starting_from = 0;

void die_with_the_starting_thread()
{
    if (starting_from == 0)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the request took hold sends no signal.
    if (::getppid() != starting_from)
        ::_exit(127);
}

// Marks this thread's start of ExifTool while it lives.
struct starting_mark
{
    explicit starting_mark(pid_t parent) { starting_from = parent; }
    starting_mark(const starting_mark&) = delete;
    starting_mark& operator=(const starting_mark&) = delete;
    ~starting_mark() { starting_from = 0; }
};
}

exiftool_process::exiftool_process(QObject* parent) : QProcess(parent), parent_pid(::getpid())
{
    static const int installed = ::pthread_atfork(nullptr, nullptr, die_with_the_starting_thread);
    (void)installed;
}

void exiftool_process::start_child(OpenMode mode)
{
    const starting_mark mark(parent_pid);
    start(mode);
}

void exiftool_process::setupChildProcess()
{
    // Again, in case a start did not go through start_child.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent_pid)
        ::_exit(127);
}
}
