// The kept release list and --offline through the real program: a signed list that passed is
// kept and stands in when the list can't be fetched; an unsigned one never is; --offline
// installs from what earlier runs kept without a single request, and says plainly what is
// missing otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/sha256.h"
#include "support/destination_data.h"
#include "support/http_server.h"
#include "support/list_signing.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;

// Runs the installer several times against one local server and checks what a later run takes from
// the cache of an earlier one. SetUp serves the release list, the jar and the Fabric answers;
// sign() adds a signature and listFails() takes the list away. Apart from the command-line test,
// the tests run install() online, then change the server, the cache or the arguments and run it
// again. The runs of a test share cacheHome, so sign() has to come before the online run whose
// list is to be kept.
class KeptListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served.bytes = HttpReply::patternBytes(200000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        // The list is served again as exactly this text, since sign() signs `list` and a signature
        // only fits the same bytes.
        list = server.releaseList({served}).dump();
        server.route("/v1/downloads.json", HttpReply::json(list));
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(test::fabricMetaAnswer("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(test::fabricMetaAnswer("profile-1.21.11-0.17.3.json")));
    }

    void sign() { server.route("/v1/downloads.json.minisig", HttpReply::text(test::signList(list, "downloads.json"))); }
    void listFails() { server.route("/v1/downloads.json", HttpReply::withStatus(503)); }

    // XDG_CACHE_HOME points into the test's own folder, the same one for every call, which is how
    // one run's kept list and jar reach the next. `extra` goes after the fixed arguments.
    test::ProgramResult install(const std::string& destination, const fs::path& folder,
                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--install-to", destination, "--folder", folder.string(),
                                              "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test::runInstaller(arguments, {{"ZARNITH_FABRIC_META_URL", server.origin()},
                                              {"HOME", temp.string()},
                                              {"XDG_DATA_HOME", std::nullopt},
                                              {"XDG_CACHE_HOME", cacheHome.string()}});
    }

    std::string installing(const fs::path& folder) const
    {
        return "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n";
    }

    test::HttpServer server;
    test::ServedRelease served;
    std::string listUrl;
    std::string list;
    test::TempFolder temp;
    // Built from `temp`, so it must be declared after it: members are initialized in the order of
    // declaration.
    fs::path cacheHome = temp / "cache";
};

TEST_F(KeptListTest, ASignedListStandsInWhenTheListCantBeFetched)
{
    sign();
    ASSERT_EQ(install("folder", temp / "first").exitCode, 0);

    listFails();
    const test::ProgramResult again = install("folder", temp / "second");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string said = "The release list couldn't be read (" + std::string("127.0.0.1") +
                             " answered with HTTP 503); using the one from today.\n";
    // Only the start of the output is compared: the notice about the kept list, then the
    // installing line. The step lines after them are left out.
    EXPECT_EQ(again.out.substr(0, said.size() + installing(temp / "second").size()),
              said + installing(temp / "second"));
    EXPECT_TRUE(test::readTestFile(temp / "second" / "zarnith-1.0.3.jar") == served.bytes);

    // A kept list that was changed on disk no longer matches its signature: it is not used.
    for (const fs::directory_entry& entry : fs::directory_iterator(cacheHome / "zarnith-installer" / "lists")) {
        std::string text = test::readTestFile(entry.path()).value_or("");
        const std::size_t at = text.find("1.0.3");
        ASSERT_NE(at, std::string::npos);
        // Both versions are five characters long, so the file keeps its size and only its contents
        // give the change away.
        text.replace(at, 5, "1.0.4");
        ASSERT_TRUE(test::writeTestFile(entry.path(), text));
    }
    const test::ProgramResult changed = install("folder", temp / "third");
    // The list route still answers 503, so with the kept copy refused there is no list at all and
    // the run ends before it creates the folder.
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_EQ(changed.out, "");
    EXPECT_FALSE(fs::exists(temp / "third"));
}

TEST_F(KeptListTest, AnUnsignedListIsNeverKept)
{
    ASSERT_EQ(install("folder", temp / "first").exitCode, 0);
    // No signature was served, so even a successful installation leaves no lists folder behind.
    EXPECT_FALSE(fs::exists(cacheHome / "zarnith-installer" / "lists"));
    listFails();
    const test::ProgramResult again = install("folder", temp / "second");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Couldn't read the release list"), std::string::npos) << again.err;
}

TEST_F(KeptListTest, OfflineInstallsFromWhatWasKeptWithoutARequest)
{
    // Nothing kept yet: the sentence says what is missing, and nothing is asked or written.
    const test::ProgramResult none = install("folder", temp / "none", {"--offline"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "No release list from " + listUrl +
                            " is kept, so nothing can be installed offline. Install once with a network first.\n");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(temp / "none"));

    sign();
    const fs::path minecraft = temp / ".minecraft";
    ASSERT_TRUE(test::writeTestFile(minecraft / "launcher_profiles.json", R"({"profiles": {}})"));
    // This one online run has to leave everything the three offline runs need: the list, the jar
    // and the Fabric answers.
    ASSERT_EQ(install("minecraft", minecraft).exitCode, 0);

    const std::size_t asked = server.requests().size();
    for (const char* destination : {"folder", "prism", "minecraft"}) {
        SCOPED_TRACE(destination);
        // The minecraft run goes into the folder that already holds an installation; folder and
        // prism start in new ones.
        const fs::path folder = std::string(destination) == "minecraft" ? minecraft : temp / destination;
        const test::ProgramResult offline = install(destination, folder, {"--offline"});
        EXPECT_EQ(offline.exitCode, 0) << offline.err;
        // rfind with position 0 matches only at the very start, so no notice about an unreadable
        // list may come before this line.
        EXPECT_EQ(offline.out.rfind(installing(folder), 0), 0u)
            << offline.out;
    }
    EXPECT_EQ(server.requests().size(), asked) << "an offline run asked the network";
    EXPECT_TRUE(test::readTestFile(temp / "folder" / "zarnith-1.0.3.jar") == served.bytes);

    // The jar gone from the cache: said plainly, and the folder is not written.
    fs::remove_all(cacheHome / "zarnith-installer" / "jars");
    const test::ProgramResult noJar = install("folder", temp / "no-jar", {"--offline"});
    EXPECT_EQ(noJar.exitCode, 1);
    EXPECT_NE(noJar.err.find("ZARNITH 1.0.3 isn't in the download cache, so it can't be installed offline."),
              std::string::npos)
        << noJar.err;
    EXPECT_FALSE(fs::exists(temp / "no-jar" / "zarnith-1.0.3.jar"));
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(KeptListTest, OfflineGoesOnlyWithAnInstallationAndTheCache)
{
    // The first case lacks --install-to; the second is a full installation whose --no-cache shuts
    // off the one place an offline run could read from.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--offline"},
          std::vector<std::string>{"--install-to", "folder", "--folder", temp.string(), "--offline", "--no-cache"}}) {
        const test::ProgramResult result = test::runInstaller(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("--offline needs --install-to, and the download cache (not --no-cache)"),
                  std::string::npos)
            << result.err;
    }
}

} // namespace
} // namespace zarnith
