#include "ost/frame/stdio_capture.h"

// STL
#include <atomic>
#include <iostream>

namespace ost
{
namespace
{
std::atomic<std::FILE*> console_out{nullptr};
std::atomic<std::FILE*> console_err{nullptr};

// Flushed at once, unfinished line included: fflush(stdout) never reaches
// this unbuffered FILE's write function, so what a caller flushes must be out
// by the time the write returns. std::cerr flushes every write by itself.
ssize_t write_out(void*, const char* bytes, std::size_t size)
{
    std::cout.write(bytes, static_cast<std::streamsize>(size));
    std::cout.flush();
    return static_cast<ssize_t>(size);
}

ssize_t write_err(void*, const char* bytes, std::size_t size)
{
    std::cerr.write(bytes, static_cast<std::streamsize>(size));
    return static_cast<ssize_t>(size);
}

std::FILE* open_stream(cookie_write_function_t* write)
{
    cookie_io_functions_t functions{};
    functions.write = write;
    std::FILE* file = fopencookie(nullptr, "w", functions);
    // Unbuffered: C stdio and C++ streams written one after the other reach
    // the tees, and the console, in that order.
    if (file)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}
}

stdio_capture::stdio_capture()
{
    out = open_stream(write_out);
    err = open_stream(write_err);
    if (!out || !err)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    console_out = stdout;
    console_err = stderr;
    stdout = out;
    stderr = err;
}

void stdio_capture::flush_console()
{
    std::FILE* const out_file = console_out.load();
    std::FILE* const err_file = console_err.load();
    std::fflush(out_file ? out_file : stdout);
    std::fflush(err_file ? err_file : stderr);
}
}
