/*
 * Keeps named integer options in one map guarded by one mutex, locked for each lookup, store or
 * removal.
 */
#include "ost/core/option_registry.h"

// STL
#include <map>
#include <mutex>

namespace ost
{
namespace
{
struct registry
{
    std::map<std::string, int> values;
    std::mutex mutex;
};

// Never destroyed: band threads may still ask during static destruction.
registry& the_registry()
{
    // Leaked on purpose; a function-local static is initialised once even when threads race on the
    // first call.
    static registry* instance = new registry;
    return *instance;
}
}

int option_registry::value(const std::string& name, int default_value)
{
    registry& options = the_registry();
    std::lock_guard<std::mutex> lock(options.mutex);
    const auto found = options.values.find(name);
    return found != options.values.end() ? found->second : default_value;
}

void option_registry::set_value(const std::string& name, int value)
{
    registry& options = the_registry();
    std::lock_guard<std::mutex> lock(options.mutex);
    options.values[name] = value;
}

void option_registry::remove_value(const std::string& name)
{
    registry& options = the_registry();
    std::lock_guard<std::mutex> lock(options.mutex);
    // Removing a name that is not stored does nothing.
    options.values.erase(name);
}
}
