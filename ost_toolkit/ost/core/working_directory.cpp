// Stands in for the wide-character _wgetcwd of the Windows C runtime: on
// Linux getcwd already gives the path's bytes, which are UTF-8 here.
// Promises the whole path however long it is, or an empty string.
#include "ost/core/working_directory.h"

// STL
#include <cerrno>
#include <vector>

// POSIX
#include <unistd.h>

namespace ost
{
std::string working_directory_utf8()
{
    std::vector<char> buffer(260);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.data());
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}
}
