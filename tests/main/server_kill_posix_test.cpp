// The real program killed outright while it sets up a server: in the download, which waits
// outside the server's folder, and while Fabric's launcher arrives, which is written whole or not
// at all. The next run installs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "support/run_program.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::HttpReply;
using test::TempFolder;

constexpr const char* kInstallerListPath = "/v2/versions/installer";
constexpr const char* kLauncherPath = "/v2/versions/loader/1.21.11/0.17.3/1.1.0/server/jar";

test::ServedRelease bigModJar()
{
    test::ServedRelease release;
    release.bytes = test::makeZip({{"com/example/Big.class", HttpReply::patternBytes(1 << 20), false},
                                   {"fabric.mod.json", test::modJson("zarnith", "1.0.3")}});
    return release;
}

TEST(ServerKill, KilledRunsLeaveNothingHalfWrittenAndTheNextOneInstalls)
{
    test::DestinationRig rig(bigModJar());
    const std::string launcher = test::makeZip({{"install.properties", "fabric-loader-version=0.17.3\ngame-version=1.21.11\n"},
                                                {"pad", HttpReply::patternBytes(200000), false}});
    rig.server.route(kInstallerListPath, HttpReply::json(R"([{"version": "1.1.0", "stable": true}])"));
    TempFolder temp;
    const fs::path scratch = temp / "tmp";
    fs::create_directories(scratch);
    const fs::path folder = temp / "server";
    const std::vector<std::string> arguments = {"--install-to", "server", "--folder", folder.string(), "--manifest-url",
                                                rig.listUrl};
    const test::EnvironmentChanges environment = {{"ZARNITH_FABRIC_META_URL", rig.server.origin()},
                                                  {"ZARNITH_MOJANG_META_URL", rig.server.origin()},
                                                  {"TMPDIR", scratch.string()},
                                                  // a cache of its own: a jar kept by another run would skip the download
                                                  {"XDG_CACHE_HOME", (temp / "cache").string()},
                                                  {"PATH", (temp / "bin").string()}};
    const std::string artifact = rig.server.artifactUrl(rig.served).substr(rig.server.origin().size());

    // In the download: the jar waits in the temporary folder, the server's folder isn't made yet.
    rig.server.route(artifact, HttpReply::stall(rig.served.bytes, 300000));
    pid_t child = test::startInstallerQuietly(arguments, environment);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(rig.server.waitForStalls(1));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(fs::exists(folder));
    // No release here: a released server never stalls again, and the launcher's stall below must
    // hold. The killed client's stalled answer ends as its connection closes.

    // While Fabric's launcher arrives, which comes before the mods: the folder holds only its lock.
    rig.server.route(artifact, HttpReply::text(rig.served.bytes, "application/java-archive"));
    rig.server.route(kLauncherPath, HttpReply::stall(launcher, 100000));
    child = test::startInstallerQuietly(arguments, environment);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(rig.server.waitForStalls(2)); // the first was the download's
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(entries(folder), (std::set<std::string>{".zarnith-install.lock"}));
    rig.server.releaseStalls();

    // The next run cleans the dead runs' temporaries (here and in the temporary folder) and installs.
    rig.server.route(kLauncherPath, HttpReply::text(launcher));
    const test::ProgramResult again = test::runInstaller(arguments, environment);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(test::readTestFile(folder / "fabric-server-launch.jar"), launcher);
    EXPECT_TRUE(test::readTestFile(folder / "mods" / "zarnith-1.0.3.jar") == rig.served.bytes);
    EXPECT_EQ(entries(folder), (std::set<std::string>{".zarnith-install.lock", "fabric-server-launch.jar", "mods",
                                                       "start.bat", "start.sh"}));
    EXPECT_TRUE(entries(scratch).empty()) << *entries(scratch).begin();
}

} // namespace
} // namespace zarnith
