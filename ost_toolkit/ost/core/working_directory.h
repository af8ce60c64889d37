#pragma once

// STL
#include <string>

namespace ost
{
// The process's working directory as UTF-8, empty on failure.
std::string working_directory_utf8();
}
