#include "ost/frame/stdio_capture.h"

// STL
#include <iostream>

namespace ost
{
namespace
{
ssize_t write_to(std::ostream& stream, const char* bytes, std::size_t size)
{
    stream.write(bytes, static_cast<std::streamsize>(size));
    stream.flush();
    return static_cast<ssize_t>(size);
}

ssize_t write_out(void*, const char* bytes, std::size_t size)
{
    return write_to(std::cout, bytes, size);
}

ssize_t write_err(void*, const char* bytes, std::size_t size)
{
    return write_to(std::cerr, bytes, size);
}

std::FILE* open_stream(cookie_write_function_t* write, int buffering)
{
    cookie_io_functions_t functions{};
    functions.write = write;
    std::FILE* file = fopencookie(nullptr, "w", functions);
    if (file)
        std::setvbuf(file, nullptr, buffering, 0);
    return file;
}
}

stdio_capture::stdio_capture()
{
    // As on a terminal: standard output by lines, standard error at once.
    out = open_stream(write_out, _IOLBF);
    err = open_stream(write_err, _IONBF);
    if (!out || !err)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    previous_out = stdout;
    previous_err = stderr;
    stdout = out;
    stderr = err;
}

stdio_capture::~stdio_capture()
{
    if (previous_out) {
        std::fflush(out);
        stdout = previous_out;
        stderr = previous_err;
    }
    // The two streams are never closed: a thread that read stdout just before
    // it was put back may still write to them, and they write to std::cout and
    // std::cerr, which outlive everything.
}
}
