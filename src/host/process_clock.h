// The clocks behind ZARNITH_LOG_FIRST_FRAME's line.
#pragma once

#include <optional>

namespace zarnith {

// Seconds since this process started, as the system recorded its start; nothing when the
// system won't say.
std::optional<double> secondsSinceProcessStart();

// A reading of the system's monotonic clock, for a benchmark to subtract its own launch time.
struct MonotonicReading {
    long long seconds = 0;
    long nanoseconds = 0;
};
MonotonicReading readMonotonicClock();

} // namespace zarnith
