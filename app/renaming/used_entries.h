#pragma once

// STL
#include <cstdint>

// For the name builder's bounded caches, whose entries carry a `used` flag
// set each time they are reused: forgets the entries not used since the last
// call, clears the flag of the others, and gives what those still count for
// (size_of of each).
template <class Map, class Size>
int64_t keep_used_entries(Map& entries, Size size_of)
{
    int64_t kept = 0;
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (!entry->second.used) {
            entry = entries.erase(entry);
            continue;
        }
        entry->second.used = false;
        kept += size_of(entry->second);
        ++entry;
    }
    return kept;
}
