/*
 * Interposes renameat2 and linkat in the test executable. While
 * simulate_no_rename_noreplace_nor_links(true) is in force, each call fails and adds one to a
 * shared counter; otherwise it is forwarded to the next definition that dlsym(RTLD_NEXT) finds.
 * The flag and the counter are atomics, so any thread may switch the simulation or read the count.
 */
#include "no_replace_file_system.h"

// STL
#include <atomic>
#include <cerrno>
#include <cstdio>

// POSIX
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<bool> simulated{false};
std::atomic<int> refused{0};

template <class Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
}

void simulate_no_rename_noreplace_nor_links(bool on)
{
    simulated = on;
}

int refused_no_replace_calls()
{
    return refused;
}

extern "C" int renameat2(int old_folder, const char* old_name, int new_folder, const char* new_name,
                         unsigned int flags) noexcept
{
    if (simulated) {
        ++refused;
        errno = EINVAL;
        return -1;
    }
    using function = int (*)(int, const char*, int, const char*, unsigned int);
    // Looked up once, on the first call that is not refused; RTLD_NEXT skips this definition, so
    // the call reaches the C library's and does not recurse into itself.
    static const function next = real<function>("renameat2");
    return next(old_folder, old_name, new_folder, new_name, flags);
}

extern "C" int linkat(int old_folder, const char* old_name, int new_folder, const char* new_name, int flags) noexcept
{
    if (simulated) {
        ++refused;
        errno = EPERM;
        return -1;
    }
    using function = int (*)(int, const char*, int, const char*, int);
    static const function next = real<function>("linkat");
    return next(old_folder, old_name, new_folder, new_name, flags);
}
