/*
 * Reports the revision strings fixed at compile time: the application's alone, a map from
 * component name to revision, or that map as text with one tab-separated line per component.
 */
#include "ost/core/build_revision.h"

// Values come from the CMake cache (OST_REVISION_*).
#ifndef OST_REVISION_APPLICATION
#define OST_REVISION_APPLICATION "aafe023"
#endif
#ifndef OST_REVISION_INFRASTRUCTURE
#define OST_REVISION_INFRASTRUCTURE "f28dc36"
#endif
#ifndef OST_REVISION_TOOLKIT
#define OST_REVISION_TOOLKIT "1de70b0"
#endif

namespace ost
{
namespace
{
// Function-local, so other static initialisers may already ask for it.
const std::map<std::string, std::string>& revision_table()
{
    static const std::map<std::string, std::string> table = {
        {"application", OST_REVISION_APPLICATION},
        {"ost_infrastructure", OST_REVISION_INFRASTRUCTURE},
        {"ost_toolkit", OST_REVISION_TOOLKIT},
    };
    return table;
}
}

std::string build_revision()
{
    return OST_REVISION_APPLICATION;
}

std::map<std::string, std::string> component_revisions()
{
    return revision_table();
}

std::string component_revisions_text()
{
    std::string text;
    // std::map iteration writes the lines sorted by component name.
    for (const auto& entry : revision_table())
        text += "Component: " + entry.first + "\tVersion: " + entry.second + "\n";
    return text;
}
}
