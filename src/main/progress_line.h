// The live line a headless installation keeps on a terminal's standard error: the running
// step and, while downloading, bytes done of total, percentage and rate. It is redrawn in
// place and erased before anything else is printed, so standard output and logs are never
// touched; unless both standard output and standard error are terminals it draws nothing.
#pragma once

#include "install/run.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zarnith {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Draws on `stream`, and only when it and `other` are both terminals: a run whose other
    // stream is captured is driven by a script, which gains nothing from a line redrawn in place.
    ProgressLine(std::FILE* stream, std::FILE* other);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows the running step of `snapshot`; redraws at most every 100 ms.
    void update(const RunSnapshot& snapshot, Clock::time_point now = Clock::now());
    // Shows `text` (a fixed text or built from numbers only) at once.
    void show(std::string_view text);
    // Removes the line, if one is drawn; call before printing anything to either stream.
    void erase();

private:
    void draw(std::string_view text, Clock::time_point now);

    std::FILE* stream;
    bool live = false;
    bool drawn = false;
    std::string lastText;
    std::optional<Clock::time_point> lastDraw;
    // Where the download's rate is measured from.
    std::optional<Clock::time_point> rateStart;
    std::uint64_t rateStartBytes = 0;
};

// The line for a snapshot: the running step's fixed name and, while downloading, "1.2 MB of
// 3.4 MB, 35%, 410.0 kB/s" (the rate only when known). Empty when no step is running.
std::string progressText(const RunSnapshot& snapshot, std::optional<double> bytesPerSecond);

// The longest start of `text` that fits `columns` terminal columns (a wide East Asian character
// takes two), cut between UTF-8 characters.
std::string_view fitColumns(std::string_view text, std::size_t columns);

} // namespace zarnith
