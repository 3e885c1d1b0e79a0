// The folder runs the job tests start from: the release list's source and the release the
// program would have picked from what the loopback server serves.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "install/job.h"
#include "release/release_list.h"
#include "support/http_server.h"

namespace zarnith::test {

inline ManifestSource sourceFor(const std::string& listUrl)
{
    return {listUrl, "zarnith-default", "downloads.zarnith.dev", true};
}

// The release the program would have picked at start-up from this list.
inline ReleaseFile pickedFrom(const HttpServer& server, const std::string& listUrl, const std::vector<ServedRelease>& served)
{
    catalog::Message error;
    const auto releases = parseManifest(server.releaseList(served).dump(), sourceFor(listUrl), std::time(nullptr), error);
    EXPECT_TRUE(releases) << error;
    const auto latest = releases ? pickLatest(*releases, "zarnith-default") : std::nullopt;
    EXPECT_TRUE(latest);
    return latest.value_or(ReleaseFile{});
}

inline InstallJob::Context folderContext(const ReleaseFile& release, const std::string& listUrl, const std::string& folder)
{
    InstallJob::Context context;
    context.release = release;
    context.choice.destination = Destination::OtherFolder;
    context.choice.folder = folder;
    context.choice.found = true;
    context.source = sourceFor(listUrl);
    return context;
}

} // namespace zarnith::test
