// The download cache through the real program: a jar checked once is installed again without a
// download, a corrupt entry is replaced, --no-cache leaves the cache alone, and a hostile cache
// folder never fails an installation nor has anything written through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "net/sha256.h"
#include "support/destination_data.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;

// Judges the cache by what a run asks of the server as well as by what it prints and writes.
// SetUp() serves one release and two Fabric answers and works out where the cache should keep the
// jar; install() then runs the program with that cache. Within a test the runs share the cache
// folder and the server's request counts, so a run depends on those before it and the expected
// counts are running totals. Tests damage the cache before a run or change `fabricUrl` between
// runs.
class DownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: the served list and the entry's name are both made from the release
        // with these bytes.
        served.bytes = HttpReply::patternBytes(300000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(test::fabricMetaAnswer("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(test::fabricMetaAnswer("profile-1.21.11-0.17.3.json")));
        fabricUrl = server.origin();
        // hits() counts by path, so the origin is cut off the URL, leaving the part from the slash
        // on.
        artifact = server.artifactUrl(served).substr(server.origin().size());
        // The name is the SHA-256 of the contents, so it says what a kept jar must hash to, and
        // other bytes would have another entry.
        entry = cacheHome / "zarnith-installer" / "jars" / (Sha256::hex(served.bytes) + ".jar");
    }

    test::ProgramResult install(const std::string& destination, const fs::path& folder,
                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--install-to", destination, "--folder", folder.string(),
                                              "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // Home and cache point below `temp`, which keeps the runs away from the cache of whoever
        // starts the tests. `fabricUrl` is read at each call, so a test can change it between two
        // runs.
        return test::runInstaller(arguments, {{"ZARNITH_FABRIC_META_URL", fabricUrl},
                                              {"HOME", temp.string()},
                                              {"XDG_DATA_HOME", std::nullopt},
                                              {"XDG_CACHE_HOME", cacheHome.string()}});
    }

    test::HttpServer server;
    test::ServedRelease served;
    std::string listUrl;
    std::string artifact;
    std::string fabricUrl;
    test::TempFolder temp;
    fs::path cacheHome = temp / "cache";
    fs::path entry;
};

TEST_F(DownloadCacheTest, ASecondInstallationTakesTheCheckedJarFromTheCache)
{
    const auto first = install("folder", temp / "first");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("  done: Download ZARNITH 1.0.3\n"), std::string::npos) << first.out;
    // EXPECT_TRUE with == keeps a failure from printing 300000 bytes, and a missing file compares
    // as unequal.
    EXPECT_TRUE(test::readTestFile(entry) == served.bytes) << "the checked jar was not kept";

    // Another destination: the package is built from the kept jar, with no request for it.
    const auto second = install("modrinth", temp / "second");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("  done: Take ZARNITH 1.0.3 from the download cache\n"), std::string::npos)
        << second.out;
    // The server would still have served the jar, so success alone proves little; the total
    // staying at 1 shows that the second run sent no request for it.
    EXPECT_EQ(server.hits(artifact), 1);
    EXPECT_TRUE(test::readTestFile(entry) == served.bytes);
}

TEST_F(DownloadCacheTest, ACorruptEntryIsRemovedAndTheJarDownloadedAgain)
{
    // Takes 300001 pattern bytes and drops the first, which leaves 300000, the true size. A check
    // of the size alone would accept this entry; the hash tells them apart.
    ASSERT_TRUE(test::writeTestFile(entry, HttpReply::patternBytes(300001).substr(1))); // same size, other bytes
    const auto result = install("folder", temp / "mods");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("  done: Download ZARNITH 1.0.3\n"), std::string::npos) << result.out;
    EXPECT_EQ(server.hits(artifact), 1);
    EXPECT_TRUE(test::readTestFile(temp / "mods" / "zarnith-1.0.3.jar") == served.bytes);
    EXPECT_TRUE(test::readTestFile(entry) == served.bytes) << "the corrupt entry was not replaced";
}

TEST_F(DownloadCacheTest, NoCacheNeitherReadsNorWritesIt)
{
    ASSERT_EQ(install("folder", temp / "kept", {"--no-cache"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(cacheHome / "zarnith-installer"));
    ASSERT_EQ(install("folder", temp / "first").exitCode, 0); // now kept
    const auto result = install("folder", temp / "again", {"--no-cache"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("  done: Download ZARNITH 1.0.3\n"), std::string::npos) << result.out;
    // One download per run: the first without the cache, the second to fill it, the third in spite
    // of the kept jar, so 1 + 1 + 1 = 3.
    EXPECT_EQ(server.hits(artifact), 3);
}

// Fabric's answers are kept beside the jars and stand in when Fabric can't be reached.
TEST_F(DownloadCacheTest, KeptFabricAnswersStandInWhenFabricCantBeReached)
{
    const fs::path fixture = fs::path(ZARNITH_TEST_DATA_DIR) / "destinations" / "minecraft";
    for (const char* name : {"first", "offline", "without cache"})
        fs::copy(fixture, temp / name, fs::copy_options::recursive);
    ASSERT_EQ(install("minecraft", temp / "first").exitCode, 0);

    // Just Fabric's address changes; the release list still comes from the running server.
    fabricUrl = "http://127.0.0.1:1"; // nothing listens there
    const auto offline = install("minecraft", temp / "offline");
    EXPECT_EQ(offline.exitCode, 0) << offline.err;
    EXPECT_EQ(test::readTestFile(temp / "offline" / "versions" / "fabric-loader-0.17.3-1.21.11" /
                                 "fabric-loader-0.17.3-1.21.11.json"),
              test::fabricMetaAnswer("profile-1.21.11-0.17.3.json"));

    // The counterpart: the first run's answers were kept, but --no-cache rules them out, so the
    // same outage fails this run.
    const auto without = install("minecraft", temp / "without cache", {"--no-cache"});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_TRUE(without.err.starts_with("Failed: Couldn't read Fabric's versions: couldn't reach 127.0.0.1.")) << without.err;
}

TEST_F(DownloadCacheTest, AHostileCacheFolderNeverFailsAnInstallation)
{
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere / "jars");
    fs::create_directories(cacheHome);
    const struct {
        const char* name;
        // Held as a function so that it runs inside the loop, after the previous case's state has
        // been cleared.
        std::function<void()> make;
    } cases[] = {
        {"the root is a link", [&] { fs::create_directory_symlink(elsewhere, cacheHome / "zarnith-installer"); }},
        {"the root is a file", [&] { ASSERT_TRUE(test::writeTestFile(cacheHome / "zarnith-installer", "x")); }},
        {"the entries' folder is a link", [&] {
             fs::create_directories(cacheHome / "zarnith-installer");
             fs::create_directory_symlink(elsewhere / "jars", cacheHome / "zarnith-installer" / "jars");
         }},
        {"the entry is a link to the jar's bytes", [&] {
             fs::create_directories(entry.parent_path());
             ASSERT_TRUE(test::writeTestFile(elsewhere / "jars" / "real", served.bytes));
             fs::create_symlink(elsewhere / "jars" / "real", entry);
         }},
        {"the entry is a folder", [&] { fs::create_directories(entry); }},
    };
    int downloads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not what it points to, so the folder under
        // `elsewhere` is emptied separately.
        fs::remove_all(cacheHome / "zarnith-installer");
        fs::remove_all(elsewhere / "jars");
        fs::create_directories(elsewhere / "jars");
        c.make();
        const fs::path folder = temp / c.name;
        const auto result = install("folder", folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes);
        // Each case has to add one download, giving totals of 1 to 5; a total that stays behind
        // means the jar wasn't fetched again.
        EXPECT_EQ(server.hits(artifact), ++downloads) << "a kept jar was taken through a link or from a folder";
        // Nothing was written through a link.
        const bool linkedEntry = std::string(c.name).find("link to the jar") != std::string::npos;
        // The linked entry's case puts `real` there itself, so that name is expected then; in the
        // other cases the folder has to stay empty.
        EXPECT_EQ(test::entries(elsewhere / "jars"), linkedEntry ? std::set<std::string>{"real"} : std::set<std::string>{});
    }
}

} // namespace
} // namespace zarnith
