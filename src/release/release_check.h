#pragma once

#include "release/deployment.h"
#include "release/release_list.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zarnith {

// Fetches the release list (and then the installer update list) on a worker
// thread and publishes the outcome for polling. Destroying it cancels the
// transfer in progress and joins the worker.
class ReleaseCheck {
public:
    enum class State : int { Checking, Ready, Failed };

    struct Result {
        State state = State::Checking;
        std::optional<ReleaseFile> release;
        // The whole list once read, shared rather than copied on every poll; null before that
        // and when it could not be read. What installed copies are compared with.
        std::shared_ptr<const std::vector<ReleaseFile>> releases;
        catalog::Message error;
        std::string updateVersion;
        std::string updateUrl;
        bool done = false; // the worker has ended: nothing more will be published
        // The list couldn't be read, and the one kept from an earlier run (at keptAt, seconds
        // since the Unix epoch) was used.
        std::int64_t keptAt = 0;
        bool fromKeptList = false;
    };

    ReleaseCheck(ManifestSource source, std::string updateListUrl);
    ~ReleaseCheck();
    ReleaseCheck(const ReleaseCheck&) = delete;
    ReleaseCheck& operator=(const ReleaseCheck&) = delete;
    ReleaseCheck(ReleaseCheck&&) = delete;
    ReleaseCheck& operator=(ReleaseCheck&&) = delete;

    Result result() const;

private:
    void run();

    ManifestSource source;
    std::string updateListUrl;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    State state = State::Checking;
    std::optional<ReleaseFile> release;
    std::shared_ptr<const std::vector<ReleaseFile>> releases;
    catalog::Message error;
    std::string updateVersion;
    std::string updateUrl;
    bool done = false;
    std::int64_t keptAt = 0;
    bool fromKeptList = false;
    std::thread thread; // last, so it starts after everything it uses exists
};

// The installer update list: the newest installer's version and its trusted download URLs.
struct InstallerRelease {
    std::string version;
    std::string windowsUrl;
    std::string linuxUrl;
};

// Parses the installer update list. A platform URL is kept only when it is
// https on trustedHost (the same download host the release list trusts).
std::optional<InstallerRelease> parseInstallerRelease(std::string_view text, std::string& error,
                                                      std::string_view trustedHost = kDownloadHost);

} // namespace zarnith
