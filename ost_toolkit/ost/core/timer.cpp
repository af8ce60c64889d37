/*
 * Times steps on the steady clock in nanoseconds. If print is set, the destructor reports the
 * total since construction, then each lap as the time since the previous lap (the first one since
 * start), then the rest up to the report. Throughput is bytes over 1024³, divided by seconds.
 */
#include "ost/core/timer.h"

// STL
#include <chrono>
#include <iostream>

namespace ost
{
namespace
{
// Whole microseconds over 1e6.
double seconds_between(std::int64_t from_ns, std::int64_t to_ns)
{
    // The division truncates to whole microseconds first: 1,999,999 ns becomes 1999 µs, printed as
    // 0.001999.
    return static_cast<double>((to_ns - from_ns) / 1000) / 1000000.0;
}

double gigabytes_per_second(double bytes, double seconds)
{
    return bytes / seconds / 1024.0 / 1024.0 / 1024.0;
}
}

std::int64_t timer::now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

timer::timer(const std::string& name, bool print, std::uint64_t bytes)
    : name(name), print(print), bytes(bytes), start(now_ns())
{}

timer::~timer()
{
    if (!print)
        return;
    std::ostream& out = std::cout;
    const double total = seconds_between(start, now_ns());
    if (name.empty()) {
        out << "timer time: " << total << std::endl;
    } else {
        out << total << " \t<- " << name;
        // Throughput is skipped when no bytes were given or the time truncated to 0, which avoids
        // dividing by zero.
        if (bytes != 0 && total > 0)
            out << " \t" << gigabytes_per_second(static_cast<double>(bytes), total) << " GB/s";
        out << std::endl;
    }
    std::int64_t previous = start;
    for (const lap_record& record : laps) {
        const double seconds = seconds_between(previous, record.time);
        out << "  " << seconds << " \t<- " << record.label;
        if (record.bytes != 0 && seconds > 0)
            out << " \t" << gigabytes_per_second(static_cast<double>(record.bytes), seconds) << " GB/s";
        out << std::endl;
        previous = record.time;
    }
    if (!laps.empty())
        out << "  " << seconds_between(previous, now_ns()) << " to end" << std::endl;
}

void timer::lap(const std::string& label, int lap_bytes)
{
    lap_record record;
    // The lap number is the position before the push, so the first lap is "0" and a label follows
    // after a blank, as in "1 decode".
    record.label = std::to_string(static_cast<unsigned long>(laps.size()));
    if (!label.empty())
        record.label += " " + label;
    record.bytes = lap_bytes;
    record.time = now_ns();
    laps.push_back(std::move(record));
}

double timer::elapsed_seconds() const
{
    return seconds_between(start, now_ns());
}
}
