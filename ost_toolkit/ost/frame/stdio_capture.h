#pragma once

// STL
#include <cstdio>

namespace ost
{
// Sends what the program writes through C stdio (printf, puts, fwrite and
// perror, ours or a library's) into std::cout and std::cerr, where the
// application log's tees see it. Relies on the GNU C library: stdout and
// stderr are plain variables there, and fopencookie gives a FILE that calls a
// function. The descriptors 1 and 2 stay as they are, so a child process and
// writes straight to a descriptor still go to the console alone.
// Every write reaches the console before it returns, as to an unbuffered
// stderr (one write(2) per printf to a file or a pipe): fflush on these FILEs
// calls nothing of ours, yet what it promises to write must be written.
// Made once, on one thread, and kept for the rest of the process: any thread
// may read stdout at any moment, so it is never put back, and once std::cout
// no longer tees, C stdio reaches the console through it all the same.
class stdio_capture
{
public:
    stdio_capture();

    stdio_capture(const stdio_capture&) = delete;
    stdio_capture& operator=(const stdio_capture&) = delete;

    // Flushes the FILEs that reach the console: stdout and stderr, or the
    // ones they were before a capture replaced them.
    static void flush_console();

private:
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};
}
