#include "host/process_clock.h"

#include <windows.h>

namespace zarnith {

namespace {

// FILETIME counts 100-nanosecond intervals.
unsigned long long intervalsOf(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

// From the creation time the system keeps for the process, against the precise system clock
// (both in 100 ns steps).
std::optional<double> secondsSinceProcessStart() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return std::nullopt;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return double(intervalsOf(now) - intervalsOf(created)) / 1e7;
}

// The performance counter: the monotonic clock every Windows timing tool reads.
MonotonicReading readMonotonicClock() {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const long long perSecond = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
    return {counter.QuadPart / perSecond, static_cast<long>((counter.QuadPart % perSecond) * 1000000000LL / perSecond)};
}

} // namespace zarnith
