#include "host/process_clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zarnith {

// From the start time in /proc/self/stat (in clock ticks since boot, so to within 10 ms) and
// the boot-time clock.
std::optional<double> secondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t commandEnd = stat.rfind(')'); // the command name may hold spaces
    if (commandEnd == std::string::npos)
        return std::nullopt;
    // The start time is the 22nd field; the text after the name begins with the 3rd.
    unsigned long long startTicks = 0;
    const char* at = stat.c_str() + commandEnd + 1;
    for (int field = 3; field < 22 && at; ++field) {
        at = std::strchr(at + 1, ' ');
    }
    if (!at || std::sscanf(at, " %llu", &startTicks) != 1)
        return std::nullopt;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / double(ticksPerSecond);
}

MonotonicReading readMonotonicClock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return {static_cast<long long>(now.tv_sec), now.tv_nsec};
}

} // namespace zarnith
