#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "install/plan.h"

namespace zarnith {

// A copy of a run's progress that the screens draw; owns all its data.
struct RunSnapshot {
    std::vector<InstallStep> steps;
    float progress = 0.0f; // [0, 1]
    catalog::Message status; // what happens now
    bool finished = false;
    bool failed = false;
    catalog::Message error;  // user-facing, when failed
    std::string packFile;  // UTF-8 path of the package written, or empty
    bool opened = false;   // the hand-off opened the package or its folder
    std::string version;   // version core of the release being installed
    catalog::Message notice; // one line worth telling while the run goes on (it has no lock), or empty
    std::uint64_t bytesDone = 0;  // of the download, while it runs (for the terminal's progress line)
    std::uint64_t bytesTotal = 0;
    // What the run replaced, once it has placed the jar. replacedVersion is the version core of
    // the ZARNITH copy that was there (the newest, when several were); empty when none was, or when
    // it couldn't be read. repaired: that copy was the same version with other contents (a
    // "changed" copy), so the run repaired it rather than updating it.
    std::string replacedVersion;
    bool repaired = false;
    std::string updatedProfile; // update in place: the profile's display name; otherwise empty
    bool listSigned = false;    // the release list the run installed from was signed by a trusted key
    // Sentences for after the outcome, in the order they are told (a server's kept scripts, its
    // Java, its EULA); empty for most destinations.
    std::vector<catalog::Message> closingLines;
    // Jars named like ZARNITH that placing left where they were, as they can't be read: each
    // "<path>: it can't be read (<why>)".
    std::vector<catalog::Message> left;
};

// An installation in progress, real or previewed. Owned and driven by one thread.
class InstallRun {
public:
    virtual ~InstallRun() = default;
    // Advances the run to `now` (seconds, the clock the run was created with).
    virtual void update(double now) = 0;
    virtual RunSnapshot snapshot() const = 0;
    // Asks the run to stop; it finishes on its own time.
    virtual void cancel() = 0;
};

// Walks a plan on a clock, reading each step's weight as seconds. Touches nothing.
class PreviewInstall final : public InstallRun {
public:
    PreviewInstall(std::vector<InstallStep> steps, std::uint64_t sizeBytes, std::string version, double start);

    // Sets every step's state and the running step's fraction for `elapsed` seconds.
    void seek(double elapsed);

    void update(double now) override;
    RunSnapshot snapshot() const override;
    void cancel() override; // a preview always runs to its end

private:
    std::vector<InstallStep> steps;
    std::uint64_t sizeBytes = 0;
    std::string version;
    double start = 0.0;
    float fraction = 0.0f;
    bool finished = false;
};

} // namespace zarnith
