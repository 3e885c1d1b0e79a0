// The real program installing headless against a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string fabricMeta(const std::string& name)
{
    return test::readTestFile(fs::path(ZARNITH_SOURCE_DIR) / "tools" / "fabric-meta" / name).value_or("");
}

class HeadlessTest : public ::testing::Test {
public: // the case tables below reach in through the fixture
    void SetUp() override
    {
        served.bytes = HttpReply::patternBytes(600000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(fabricMeta("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(fabricMeta("profile-1.21.11-0.17.3.json")));
    }

    test::ProgramResult install(const std::string& destination, const fs::path& folder,
                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--install-to", destination, "--folder", folder.string(),
                                              "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // HOME points into the temporary folder so nothing of the real user is read or written.
        return test::runInstaller(arguments, {{"ZARNITH_FABRIC_META_URL", server.origin()},
                                              {"HOME", temp.string()},
                                              {"XDG_DATA_HOME", std::nullopt}});
    }

    std::string artifactPath() const { return server.artifactUrl(served).substr(server.origin().size()); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
};

TEST_F(HeadlessTest, InstallsIntoAFolder)
{
    const fs::path folder = temp / "target folder";
    ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.1.jar", "older"));
    const auto result = install("folder", folder);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n"
                          "  done: Copy ZARNITH into the folder\n"
                          "Installed.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries(folder), (std::set<std::string>{"zarnith-1.0.3.jar", ".zarnith-install.lock"}));
    EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes) << "the installed jar differs from the served one";
    // Read once at start and once more by the job, then the jar once.
    EXPECT_EQ(server.hits("/v1/downloads.json"), 2);
    EXPECT_EQ(server.hits(artifactPath()), 1);
}

TEST_F(HeadlessTest, FailuresBeforeTheJobPrintOneLineAndExitOne)
{
    struct Case {
        const char* name;
        std::function<void(HeadlessTest&)> setUp;
        std::string errorPrefix;
        bool whole; // the error is exactly errorPrefix
    };
    const Case cases[] = {
        {"list unreachable",
         [](HeadlessTest& t) {
             auto gone = std::make_unique<HttpServer>();
             t.listUrl = gone->url("/v1/downloads.json");
         }, // destroyed: nothing listens there any more
         "Couldn't read the release list: the connection to 127.0.0.1 failed: ", false},
        {"list answers 404", [](HeadlessTest& t) { t.listUrl = t.server.url("/nothing.json"); },
         "Couldn't read the release list: 127.0.0.1 answered with HTTP 404\n", true},
        {"list invalid", [](HeadlessTest& t) { t.server.route("/v1/downloads.json", HttpReply::json("<html>")); },
         "No release to install: the release list is not valid JSON\n", true},
        {"no release for the profile",
         [](HeadlessTest& t) {
             ServedRelease other;
             other.profileId = "another-profile";
             t.server.serveReleaseList("/v1/downloads.json", {other});
         },
         "No release to install: the list has none\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessTest& self = *this;
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        c.setUp(self);
        const fs::path folder = temp / c.name;
        const auto result = install("folder", folder);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        if (c.whole)
            EXPECT_EQ(result.err, c.errorPrefix);
        else
            EXPECT_EQ(result.err.rfind(c.errorPrefix, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(HeadlessTest, FailingJobPrintsTheFinishedStepsThenTheError)
{
    struct Case {
        const char* name;
        std::function<void(HeadlessTest&)> setUp;
        int doneSteps;
        std::string errorPrefix;
    };
    const Case cases[] = {
        {"download breaks off",
         [](HeadlessTest& t) {
             HttpReply cut = HttpReply::text(t.served.bytes.substr(0, 200000));
             cut.contentLength = t.served.bytes.size();
             t.server.route(t.artifactPath(), cut);
         },
         1, "Failed: Couldn't download ZARNITH: the connection to 127.0.0.1 failed: "},
        {"wrong checksum",
         [](HeadlessTest& t) {
             t.served.announcedSha256 = std::string(64, 'b');
             t.server.serveReleaseList("/v1/downloads.json", {t.served});
         },
         2,
         "Failed: The downloaded file doesn't match the release list's checksum, so it wasn't installed. Try again in a "
         "moment.\n"},
    };
    const std::string steps[] = {"  done: Read the release list\n", "  done: Download ZARNITH 1.0.3\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessTest& self = *this;
        c.setUp(self);
        const fs::path folder = temp / c.name;
        ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", "keep me"));
        const auto result = install("folder", folder);

        std::string expected = "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n";
        for (int i = 0; i < c.doneSteps; ++i)
            expected += steps[i];
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err.rfind(c.errorPrefix, 0), 0u) << result.err;
        EXPECT_EQ(entries(folder), std::set<std::string>{"zarnith-1.0.2.jar"});
        EXPECT_EQ(test::readTestFile(folder / "zarnith-1.0.2.jar"), "keep me");
    }
}

TEST_F(HeadlessTest, MinecraftLauncherWithoutProfileSkipsTheInstallationStep)
{
    const fs::path folder = temp / ".minecraft";
    fs::create_directories(folder);
    const auto result = install("minecraft", folder, {"--no-profile"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n"
                          "  done: Set up Fabric Loader\n"
                          "  done: Add ZARNITH to the mods folder\n"
                          "Installed.\n");
    EXPECT_TRUE(test::readTestFile(folder / "mods" / "zarnith-1.0.3.jar") == served.bytes) << "the installed jar differs from the served one";
    EXPECT_FALSE(fs::exists(folder / "launcher_profiles.json"));
}

TEST_F(HeadlessTest, PackageDestinationsNameThePackage)
{
    struct Case {
        const char* destination;
        const char* file;
        const char* handOff;
    };
    const Case cases[] = {
        {"modrinth", "ZARNITH-1.0.3.mrpack", "Open it in the Modrinth App"},
        {"curseforge", "ZARNITH-1.0.3-curseforge.zip", "Show it for import in CurseForge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const fs::path folder = temp / c.destination;
        fs::create_directories(folder);
        const auto result = install(c.destination, folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string tail = std::string("  done: ") + c.handOff + "\nProfile package: " +
                                 (folder / c.file).string() + "\nInstalled.\n";
        ASSERT_GE(result.out.size(), tail.size());
        EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
        EXPECT_TRUE(fs::is_regular_file(folder / c.file));
    }
}

} // namespace
} // namespace zarnith
