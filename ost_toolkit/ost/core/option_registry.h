#pragma once

// STL
#include <string>

namespace ost
{
// Process-wide named integer options. The map and its mutex are never
// destroyed, so pool threads may read them during shutdown.
class option_registry
{
public:
    // The stored value of name, else default_value.
    static int value(const std::string& name, int default_value);

    // Toolkit-internal (tests, benchmarks): store or remove an option,
    // e.g. "custom_core_count". The application never calls these.
    static void set_value(const std::string& name, int value);
    static void remove_value(const std::string& name);
};
}
