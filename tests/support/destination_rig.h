// A loopback release server that also answers as Fabric's metadata service, and helpers to
// run a whole InstallJob against it, for the launcher destination tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "install/job.h"
#include "support/destination_data.h"
#include "support/environment.h"
#include "support/http_server.h"
#include "support/message_text.h"
#include "support/temp_folder.h"

namespace zarnith::test {

constexpr const char* kLoaderListPath = "/v2/versions/loader/1.21.11";
constexpr const char* kProfilePath = "/v2/versions/loader/1.21.11/0.17.3/profile/json";

class DestinationRig {
public:
    explicit DestinationRig(ServedRelease release = {}) : served(std::move(release))
    {
        listUrl = server.serveReleaseList("/v1/downloads.json", { served });
        server.route(kLoaderListPath, HttpReply::json(destinationFixture("fabric-meta/loader-list-1.21.11.json")));
        server.route(kProfilePath, HttpReply::json(destinationFixture("fabric-meta/profile-1.21.11-0.17.3.json")));
        // Read by the job's worker; set before any job starts and removed after all have ended.
        test::setEnvironment("ZARNITH_FABRIC_META_URL", server.origin());
    }
    ~DestinationRig() { test::unsetEnvironment("ZARNITH_FABRIC_META_URL"); }

    InstallJob::Context context(Destination destination, const std::string& folder) const
    {
        InstallJob::Context context;
        context.source = { listUrl, "zarnith-default", "downloads.zarnith.dev", true };
        catalog::Message error;
        const auto releases = parseManifest(server.releaseList({ served }).dump(), context.source,
                                            std::time(nullptr), error);
        EXPECT_TRUE(releases) << error;
        if (releases) {
            if (const auto latest = pickLatest(*releases, "zarnith-default"))
                context.release = *latest;
        }
        context.choice.destination = destination;
        context.choice.folder = folder;
        context.choice.found = true;
        context.choice.downloadsFolder = folder;
        context.iconUrl = "data:image/png;base64,iVBORw0KGgo=";
        return context;
    }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
};

// Polls like the job's owners do until it has finished; the limit only stops a hang.
inline RunSnapshot waitUntilFinished(const InstallJob& job)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    RunSnapshot snapshot = job.snapshot();
    while (!snapshot.finished && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        snapshot = job.snapshot();
    }
    EXPECT_TRUE(snapshot.finished) << "the job did not finish";
    return snapshot;
}

// Runs a job to its end.
inline RunSnapshot runJob(InstallJob::Context context)
{
    InstallJob job(std::move(context));
    return waitUntilFinished(job);
}

} // namespace zarnith::test
