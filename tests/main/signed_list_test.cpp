// The real program with release lists signed by minisign and the tests' key, as the publisher
// signs them: what it installs from, what it refuses, and that a refusal writes nothing and
// fetches no jar.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/list_signing.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

// Runs the installer program against a loopback server that offers a release list, the list's
// signature and a jar, then judges each run by its exit code, its printed text, the server's
// request counts and the files left on disk. The fixture serves the list without a signature, so a
// test sets the signature's route before it starts the program. Routes can be replaced between
// runs, which is how one test shows the program a good list and then a changed or older one. The
// times the program has accepted are kept in a state file that outlives a run, so the order of
// runs inside a test matters.
constexpr const char* kTestKeyId = "EEF30B0E0D33539B";
// One text for all the failed checks, whether the list, the trusted comment or the signature file
// is at fault. It ends with a newline because it is compared with the whole error output.
const std::string kMismatch = "Couldn't read the release list: the release list's signature doesn't match ZARNITH's "
                              "keys, so it may have been changed on the way.\n";

// Builds a trusted comment of three fields separated by tabs, so a test can choose the signing
// time: comment("2000000000") gives timestamp:2000000000, file:downloads.json and hashed. The
// file's name has to stay the served one, since a signature made for another file is refused.
std::string comment(const std::string& timestamp, const std::string& file = "downloads.json")
{
    return "timestamp:" + timestamp + "\tfile:" + file + "\thashed";
}

// GoogleTest makes a new fixture for each test, so routes, request counts and the temporary folder
// start afresh. The members are built in the order they are declared: folder is derived from temp
// and must stay below it.
class SignedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        // The exact text is kept because a signature covers bytes: the same JSON spaced in another
        // way would no longer match. The route is therefore set again, to serve this very string
        // that the tests sign.
        list = server.releaseList({served}).dump();
        server.route("/v1/downloads.json", HttpReply::json(list));
    }

    // The signature's path is the list's path with .minisig added. A second call replaces the
    // signature served before, so a test can change it between two runs.
    void serveSignature(std::string signature)
    {
        server.route("/v1/downloads.json.minisig", HttpReply::text(std::move(signature)));
    }

    // A headless installation into a new folder, with the list named on the command line or,
    // when `official`, standing in for the download server.
    test::ProgramResult install(bool official = false)
    {
        std::vector<std::string> arguments = {"--install-to", "folder", "--folder", folder.string()};
        test::EnvironmentChanges environment = {{"HOME", temp.string()}};
        // The official case passes no --manifest-url, so the program goes to its own download
        // address, which the variable points at the test's server. Naming the list here as well
        // would test the other, more lenient way.
        if (official)
            environment.emplace_back("ZARNITH_TEST_OFFICIAL_ORIGIN", server.origin());
        else
            arguments.insert(arguments.end(), {"--manifest-url", listUrl});
        return test::runInstaller(arguments, environment);
    }

    int jarFetches() const { return server.hits(server.artifactUrl(served).substr(server.origin().size())); }

    // Lies below the tests' state home and not below temp, so removing the installation folder
    // doesn't make the program forget which lists it accepted.
    fs::path stateFile() const { return test::stateHome() / "zarnith-installer" / "release-lists.json"; }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    std::string list;
    TempFolder temp;
    // Named but not created: after a refused run, its absence shows that the program wrote nothing
    // there.
    fs::path folder = temp / "mods";
};

TEST_F(SignedListTest, ASignedListIsInstalledFromAndSaysSo)
{
    serveSignature(test::signList(list, "downloads.json"));
    // An older copy lies in the folder beforehand, which is what brings the "Updated from 1.0.2."
    // line into the output.
    ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    const test::ProgramResult result = install();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n"
                          "  done: Copy ZARNITH into the folder\n"
                          "Installed.\n"
                          "Updated from 1.0.2.\n"
                          "The release list was signed by ZARNITH's key.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(folder / "zarnith-1.0.3.jar"));
    // The record keeps the newest accepted time under the key and the file's name.
    const nlohmann::json record = nlohmann::json::parse(test::readTestFile(stateFile()).value_or("{}"), nullptr, false);
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is no
    // object and stops the test here.
    ASSERT_TRUE(record.is_object()) << stateFile();
    EXPECT_TRUE(record["newest"][std::string(kTestKeyId) + ":downloads.json"].is_number_integer()) << record.dump();
}

// All cases share one server and one folder. That works because each run has to leave the folder
// missing and the jar unfetched, so the next case starts from the same state.
TEST_F(SignedListTest, ASignatureThatFailsAnyCheckRefusesTheListBeforeAnythingIsFetchedOrWritten)
{
    TempFolder keys;
    const std::string good = test::signList(list, "downloads.json");
    std::string changedList = list;
    // Both texts are 11 characters long and differ in one letter, so the list stays valid JSON of
    // the same length and the signature is what gives the change away.
    changedList.replace(changedList.find("Test notes."), 11, "Test notez.");
    std::string editedComment = good;
    // Replaces the 7 characters of the tab and "hashed" with a longer ending. The list and its own
    // signature stay untouched, so this is caught by minisign's second signature, which also
    // covers the trusted comment.
    editedComment.replace(editedComment.find("\thashed"), 7, "\thashed\tedited");
    struct Case {
        const char* name;
        std::string listServed;
        HttpReply signature;
    };
    // The first case changes the list under a good signature; the others keep the list and vary
    // the signature. The legacy kind is a genuine signature by the right key, but over the file
    // itself and not its hash, and is refused all the same.
    const Case cases[] = {
        {"one byte of the list changed", changedList, HttpReply::text(good)},
        {"another key", list, HttpReply::text(test::signList(list, "downloads.json", {test::makeKeyPair(keys.string())}))},
        {"trusted comment edited", list, HttpReply::text(editedComment)},
        {"signed for another file", list, HttpReply::text(test::signList(list, "latest.json"))},
        {"the legacy kind", list, HttpReply::text(test::signList(list, "downloads.json", {.legacy = true}))},
        {"huge", list, HttpReply::text(std::string(20000, 'A'))},
        {"empty", list, HttpReply::text("")},
        {"binary", list, HttpReply::text(HttpReply::patternBytes(300))},
        {"truncated", list, HttpReply::text(good.substr(0, good.size() / 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/v1/downloads.json", HttpReply::json(c.listServed));
        server.route("/v1/downloads.json.minisig", c.signature);
        // The count runs on through all the cases, so it is noted before each run. One more read
        // afterwards means that the program neither skipped the list nor asked for it again after
        // refusing it.
        const int listReads = server.hits("/v1/downloads.json");
        const test::ProgramResult result = install();
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, kMismatch);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(jarFetches(), 0);
        EXPECT_EQ(server.hits("/v1/downloads.json"), listReads + 1);
    }
    EXPECT_FALSE(fs::exists(stateFile())); // nothing was accepted
}

// A server error must not pass for a missing signature. A list named on the command line may be
// unsigned, so otherwise a failing server could turn a signed list into an accepted unsigned one.
TEST_F(SignedListTest, ASignatureRequestThatFailsIsAFailureToReadTheList)
{
    server.route("/v1/downloads.json.minisig", HttpReply::withStatus(500));
    const test::ProgramResult result = install();
    EXPECT_EQ(result.exitCode, 1);
    // Finding the text at position 0 means the message starts with it; what follows the status
    // code is left open.
    EXPECT_EQ(result.err.rfind("Couldn't read the release list: 127.0.0.1 answered with HTTP 500", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(jarFetches(), 0);
}

TEST_F(SignedListTest, AnOlderSignedListAfterANewerOneIsRefused)
{
    serveSignature(test::signList(list, "downloads.json", {.trustedComment = comment("2000000000")}));
    ASSERT_EQ(install().exitCode, 0);
    // The first installation made the folder. It has to go, or the check after the refused run
    // would find it and fail.
    fs::remove_all(folder);

    // One second older than the recorded 2000000000, with a signature that is otherwise good, so
    // the time alone decides.
    serveSignature(test::signList(list, "downloads.json", {.trustedComment = comment("1999999999")}));
    const test::ProgramResult replayed = install();
    EXPECT_EQ(replayed.exitCode, 1);
    EXPECT_EQ(replayed.err, "Couldn't read the release list: the release list is older than one this installer has "
                            "already accepted, so it may be an old copy sent again.\n");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(jarFetches(), 1); // the first installation's only

    // The same list again, and a newer one, are taken.
    serveSignature(test::signList(list, "downloads.json", {.trustedComment = comment("2000000000")}));
    // An equal time has to pass, or nobody could install twice from an unchanged list. The refused
    // run must not have lowered the recorded time either.
    EXPECT_EQ(install().exitCode, 0);
    serveSignature(test::signList(list, "downloads.json", {.trustedComment = comment("2000000001")}));
    EXPECT_EQ(install().exitCode, 0);
}

TEST_F(SignedListTest, TheOfficialListMustBeSigned)
{
    // Unsigned: refused, though the same list named on the command line is used as it is.
    const test::ProgramResult unsigned_ = install(true);
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_EQ(unsigned_.err, "Couldn't read the release list: the release list isn't signed by ZARNITH's keys, so it "
                             "may not come from ZARNITH.\n");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(jarFetches(), 0);
    // The signature was asked for, so the refusal comes from its absence and not from skipping the
    // request.
    EXPECT_EQ(server.hits("/v1/downloads.json.minisig"), 1);

    serveSignature(test::signList(list, "downloads.json"));
    const test::ProgramResult signed_ = install(true);
    EXPECT_EQ(signed_.exitCode, 0) << signed_.err;
    // The two lines follow each other directly because the folder held no earlier copy, so no
    // "Updated from" line stands between them.
    EXPECT_NE(signed_.out.find("Installed.\nThe release list was signed by ZARNITH's key.\n"), std::string::npos)
        << signed_.out;
    EXPECT_EQ(jarFetches(), 1);
}

// The headless run checks the list once and installs the release it checked: a list that
// changes afterwards is neither read nor installed from (the window's job reads it again and
// checks it then, as the job's own tests show).
TEST_F(SignedListTest, TheHeadlessRunInstallsTheListItChecked)
{
    const std::string good = test::signList(list, "downloads.json");
    std::string changed = list;
    changed.replace(changed.find("Test notes."), 11, "Test notez.");
    int reads = 0;
    server.route("/v1/downloads.json", [&](const test::HttpRequest&) {
        // The first request gets the signed list and later ones get the changed text, which the
        // signature doesn't fit. A second read would therefore show both in the count and as a
        // refusal.
        return HttpReply::json(++reads == 1 ? list : changed);
    });
    serveSignature(good);
    const test::ProgramResult result = install();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(server.hits("/v1/downloads.json.minisig"), 1);
    EXPECT_EQ(jarFetches(), 1);
    EXPECT_TRUE(fs::exists(folder / "zarnith-1.0.3.jar"));
}

TEST_F(SignedListTest, TheListingRefusesWhatTheInstallationRefuses)
{
    const test::EnvironmentChanges official = {{"HOME", temp.string()}, {"ZARNITH_TEST_OFFICIAL_ORIGIN", server.origin()}};
    const test::ProgramResult unsigned_ = test::runInstaller({"--status", "text"}, official);
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_EQ(unsigned_.err, "Couldn't read the release list: the release list isn't signed by ZARNITH's keys, so it "
                             "may not come from ZARNITH.\n");

    std::string changed = list;
    changed.replace(changed.find("Test notes."), 11, "Test notez.");
    server.route("/v1/downloads.json", HttpReply::json(changed));
    serveSignature(test::signList(list, "downloads.json"));
    // The official origin stays set, yet --manifest-url names the list. A list that may be
    // unsigned is still refused when it comes with a signature that doesn't match.
    const test::ProgramResult forged = test::runInstaller({"--status", "json", "--manifest-url", listUrl}, official);
    EXPECT_EQ(forged.exitCode, 1);
    EXPECT_EQ(forged.err, kMismatch);
    // JSON is printed even though the run fails, so a script can still read it. The refused list
    // offers nothing and counts as unsigned, with no key named.
    const nlohmann::json listing = nlohmann::json::parse(forged.out, nullptr, false);
    EXPECT_EQ(listing["offered"], nullptr) << forged.out;
    EXPECT_EQ(listing["releaseList"], (nlohmann::json{{"signed", false}, {"keyId", nullptr}})) << forged.out;
}

TEST_F(SignedListTest, TheListingSaysWhoSignedTheListAndRecordsNothing)
{
    const std::vector<std::string> arguments = {"--status", "json", "--folder", folder.string(), "--manifest-url",
                                                listUrl, "--home", (temp / "elsewhere").string()};
    const test::EnvironmentChanges environment = {{"HOME", temp.string()}};
    // No signature is served yet: the named list is used, the run succeeds and the report says
    // that it is unsigned.
    const test::ProgramResult plain = test::runInstaller(arguments, environment);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    const nlohmann::json unsignedList = nlohmann::json::parse(plain.out, nullptr, false);
    EXPECT_EQ(unsignedList["releaseList"], (nlohmann::json{{"signed", false}, {"keyId", nullptr}})) << plain.out;

    serveSignature(test::signList(list, "downloads.json"));
    const test::ProgramResult signed_ = test::runInstaller(arguments, environment);
    EXPECT_EQ(signed_.exitCode, 0) << signed_.err;
    const nlohmann::json signedList = nlohmann::json::parse(signed_.out, nullptr, false);
    EXPECT_EQ(signedList["schemaVersion"], 1);
    EXPECT_EQ(signedList["releaseList"], (nlohmann::json{{"signed", true}, {"keyId", kTestKeyId}})) << signed_.out;
    // An installation would record the accepted time, but a listing has to leave no trace, even
    // after a good signature. The next check covers the home given with --home as well.
    EXPECT_FALSE(fs::exists(test::stateHome())) << "the listing wrote its record";
    EXPECT_FALSE(fs::exists(temp / "elsewhere" / ".local" / "state"));
}

} // namespace
} // namespace zarnith
