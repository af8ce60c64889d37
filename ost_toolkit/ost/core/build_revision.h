#pragma once

// STL
#include <map>
#include <string>

namespace ost
{
// The application's source revision, fixed at build time.
std::string build_revision();
// Component name to revision, a copy of the build-time table.
std::map<std::string, std::string> component_revisions();
// "Component: <name>\tVersion: <revision>\n" per component, by name.
std::string component_revisions_text();
}
