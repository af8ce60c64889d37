#include "ost/exiftool/exiftool_process.h"

// POSIX
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ost
{
exiftool_process::exiftool_process(QObject* parent) : QProcess(parent), parent_pid(::getpid()) {}

void exiftool_process::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the request took hold sends no signal.
    if (::getppid() != parent_pid)
        ::_exit(127);
}
}
