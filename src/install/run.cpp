/*
 * Plays an installation by the clock alone, without downloading or writing anything. Step weights
 * are laid end to end as seconds; seek derives every state from the elapsed time, update feeds it
 * the time since start, and snapshot copies out the result. Each seek recomputes everything, so
 * time may also jump or run backwards.
 */
#include "install/run.h"

#include <algorithm>
#include <utility>

#include "format/format.h"

namespace zarnith {

PreviewInstall::PreviewInstall(std::vector<InstallStep> steps, std::uint64_t sizeBytes, std::string version, double start)
    : steps(std::move(steps)), sizeBytes(sizeBytes), version(std::move(version)), start(start)
{
    // Gives a snapshot taken before the first update valid states.
    seek(0.0);
}

void PreviewInstall::seek(double elapsed)
{
    if (steps.empty()) {
        fraction = 0.0f;
        finished = true;
        return;
    }
    double total = 0.0;
    for (const InstallStep& step : steps)
        total += step.weight;
    elapsed = std::clamp(elapsed, 0.0, std::max(total, 0.0));
    fraction = 0.0f;

    double begin = 0.0;
    for (InstallStep& step : steps) {
        const double end = begin + step.weight;
        // With weights 0.8 and 2.6, an elapsed 2.1 makes the first step Done and the second
        // Running at 1.3 / 2.6 = 0.5. A zero-weight step is never Running, so the division below
        // is by a positive weight.
        if (elapsed >= end) {
            step.state = InstallStep::Done;
        } else if (elapsed >= begin) {
            step.state = InstallStep::Running;
            fraction = static_cast<float>((elapsed - begin) / step.weight);
        } else {
            step.state = InstallStep::Pending;
        }
        begin = end;
    }
    finished = elapsed >= total;
}

void PreviewInstall::update(double now)
{
    seek(now - start);
}

RunSnapshot PreviewInstall::snapshot() const
{
    RunSnapshot snapshot;
    snapshot.steps = steps;
    // An empty plan is finished, but weightedProgress would give 0 for it.
    snapshot.progress = finished ? 1.0f : weightedProgress(steps, fraction);
    snapshot.finished = finished;
    snapshot.version = version;
    for (const InstallStep& step : steps) {
        if (step.state != InstallStep::Running)
            continue;
        if (step.showsBytes) {
            const auto done = static_cast<std::uint64_t>(static_cast<double>(sizeBytes) * static_cast<double>(fraction));
            // TRANSLATORS: download progress, e.g. "1.2 MB of 4.1 MB".
            snapshot.status = catalog::msg("%1$s of %2$s", format::bytesMessage(done), format::bytesMessage(sizeBytes));
        } else {
            snapshot.status = step.detail;
        }
        break;
    }
    return snapshot;
}

void PreviewInstall::cancel() {}

} // namespace zarnith
