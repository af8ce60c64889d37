#pragma once

// STL
#include <cstdint>
#include <string>
#include <vector>

namespace ost
{
// Scoped step timer with numbered laps. When print is set, the destructor
// reports the durations (and throughput where a byte count was given) on
// standard output. Owned by the thread that created it.
class timer
{
public:
    struct lap_record
    {
        std::string label; // already numbered: "0 init", "1", ...
        std::int64_t time = 0; // steady clock, ns
        std::int32_t bytes = 0; // processed during the lap
    };

    explicit timer(const std::string& name = std::string(), bool print = true, std::uint64_t bytes = 0);
    ~timer();
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;

    void lap(const std::string& label, int bytes = 0);
    // Seconds since the start: whole microseconds over 1e6.
    double elapsed_seconds() const;

    std::string name;
    std::vector<lap_record> laps;
    bool print = true;
    std::uint64_t bytes = 0;
    std::int64_t start = 0; // steady clock, ns

    static std::int64_t now_ns();
};
}
