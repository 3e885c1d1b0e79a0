// The real program installing headless against a loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "support/destination_data.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

// Serves one release and the two Fabric answers from a loopback server and runs the installer
// against them. Tests change `served`, `listUrl` or a route before they call install(), which
// reads listUrl at the time of the call.
class HeadlessTest : public ::testing::Test {
public: // the case tables below reach in through the fixture
    void SetUp() override
    {
        // 600000 bytes is also what the progress line test expects to see as "600 KB".
        served.bytes = HttpReply::patternBytes(600000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(test::fabricMetaAnswer("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(test::fabricMetaAnswer("profile-1.21.11-0.17.3.json")));
    }

    // Runs the installer to its end and returns its exit code and both streams. Arguments in
    // `extra` come after the standard ones.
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

    // The jar's path on the server, in the form that route() and hits() take. It is worked out
    // from `served` on each call, so it follows changes made there.
    std::string artifactPath() const { return server.artifactUrl(served).substr(server.origin().size()); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
};

TEST_F(HeadlessTest, InstallsIntoAFolder)
{
    // The space in the name shows that the path survives as one argument and is printed as it is.
    const fs::path folder = temp / "target folder";
    // The earlier copy is a readable mod jar, which is where the closing "Updated from 1.0.1."
    // gets its version.
    ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
    const auto result = install("folder", folder);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n"
                          "  done: Copy ZARNITH into the folder\n"
                          "Installed.\n"
                          "Updated from 1.0.1.\n");
    EXPECT_EQ(result.err, "");
    // Comparing the whole set proves two things at once: the 1.0.1 jar is gone, and nothing but
    // the lock file stays beside the new one.
    EXPECT_EQ(entries(folder), (std::set<std::string>{"zarnith-1.0.3.jar", ".zarnith-install.lock"}));
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not 600000 bytes
    // of jar.
    EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes) << "the installed jar differs from the served one";
    // Read once at start, and the job installs what was read; then the jar once.
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
    EXPECT_EQ(server.hits(artifactPath()), 1);
}

// A jar the player already has is installed as the release the list gives for its digest and
// size, with no download; anything the list doesn't name is refused before anything is written.
TEST_F(HeadlessTest, AJarThePlayerHasIsInstalledOnlyWhenTheListNamesIt)
{
    const fs::path listed = temp / "listed.jar";
    const fs::path other = temp / "other.jar";
    ASSERT_TRUE(test::writeTestFile(listed, served.bytes));
    // Dropping the first byte and adding one at the end keeps the length at 599999 + 1 = 600000,
    // so the size alone can't tell this file from the listed one.
    ASSERT_TRUE(test::writeTestFile(other, served.bytes.substr(1) + "x")); // same size, another digest

    const fs::path folder = temp / "mods";
    const auto result = install("folder", folder, {"--jar", listed.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Take ZARNITH 1.0.3 from the file given\n"
                          "  done: Check the file\n"
                          "  done: Copy ZARNITH into the folder\n"
                          "Installed.\n");
    EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes);
    // The bytes came from the file given, so the jar's route was not asked for at all.
    EXPECT_EQ(server.hits(artifactPath()), 0);

    // An older release the list still names is the one installed, not the newest.
    ServedRelease newer = served;
    // The newer release has bytes of its own, 1000 of them, so neither its digest nor its size
    // fits the jar handed over below.
    newer.bytes = HttpReply::patternBytes(1000);
    newer.version = "1.0.4";
    newer.fileName = "zarnith-1.0.4.jar";
    newer.sequence = 2;
    // Served under the same path as before, so listUrl stays valid and the next run reads the
    // longer list.
    server.serveReleaseList("/v1/downloads.json", {served, newer});
    const auto older = install("folder", temp / "older", {"--jar", listed.string()});
    EXPECT_EQ(older.exitCode, 0) << older.err;
    EXPECT_TRUE(older.out.starts_with("Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into ")) << older.out;
    EXPECT_EQ(test::entries(temp / "older"), (std::set<std::string>{"zarnith-1.0.3.jar", ".zarnith-install.lock"}));

    const struct {
        const char* name;
        fs::path jar;
        std::string err;
    } refused[] = {
        {"unlisted", other, "This file isn't a ZARNITH release: its SHA-256 is in no release list.\n"},
        {"missing", temp / "missing.jar", "Couldn't read " + (temp / "missing.jar").string() + ".\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The target isn't created beforehand, so finding it afterwards would mean that the run
        // had started to write.
        const fs::path target = temp / c.name;
        const auto refusal = install("folder", target, {"--jar", c.jar.string()});
        EXPECT_EQ(refusal.exitCode, 1);
        EXPECT_EQ(refusal.out, "");
        EXPECT_EQ(refusal.err, c.err);
        EXPECT_FALSE(fs::exists(target));
    }
    // Counted over the whole test: neither the two installs nor the two refusals fetched the 1.0.3
    // jar.
    EXPECT_EQ(server.hits(artifactPath()), 0);
}

// Each case spoils the release list in its own way. The run must then end with nothing on standard
// output, one line on standard error, exit code 1 and no target folder, which tells these failures
// from those of a job that has already begun printing steps.
TEST_F(HeadlessTest, FailuresBeforeTheJobPrintOneLineAndExitOne)
{
    struct Case {
        const char* name;
        // Takes the fixture as a parameter, so the lambdas in the table capture nothing and the
        // table can be built before the loop picks a case.
        std::function<void(HeadlessTest&)> setUp;
        // Cases whose message ends in an open bracket give only the fixed beginning, as the detail
        // in the brackets isn't pinned down here.
        std::string errorPrefix;
        bool whole; // the error is exactly errorPrefix
    };
    // In the unresolvable case the label is 64 letters, one more than the 63 bytes DNS allows.
    const Case cases[] = {
        {"list unreachable",
         [](HeadlessTest& t) {
             // A server is started just to get an address with a port of its own; the pointer
             // destroys it at the end of the lambda, after the URL has been taken.
             auto gone = std::make_unique<HttpServer>();
             t.listUrl = gone->url("/v1/downloads.json");
         }, // destroyed: nothing listens there any more
         "Couldn't read the release list: couldn't reach 127.0.0.1. Check your internet connection, then try again. (",
         false},
        {"list host unresolvable",
         // A label too long to be looked up: the name fails without any query leaving the machine.
         [](HeadlessTest& t) { t.listUrl = "http://" + std::string(64, 'a') + ".invalid/v1/downloads.json"; },
         "Couldn't read the release list: couldn't find " + std::string(64, 'a') +
             ".invalid (check your internet connection or DNS).\n",
         true},
        {"list redirected to http",
         [](HeadlessTest& t) { t.server.route("/v1/downloads.json", HttpReply::redirect(t.server.url("/elsewhere"))); },
         "Couldn't read the release list: 127.0.0.1 sent the installer on to an address it doesn't trust. Try again "
         "later. (",
         false},
        {"list answers 404", [](HeadlessTest& t) { t.listUrl = t.server.url("/nothing.json"); },
         "Couldn't read the release list: 127.0.0.1 answered with HTTP 404.\n", true},
        {"list invalid", [](HeadlessTest& t) { t.server.route("/v1/downloads.json", HttpReply::json("<html>")); },
         "No release to install: the release list is not valid JSON\n", true},
        {"no release for the profile",
         [](HeadlessTest& t) {
             // The list itself is valid here, but its one release belongs to another profile, so
             // the message differs from the one for broken JSON.
             ServedRelease other;
             other.profileId = "another-profile";
             t.server.serveReleaseList("/v1/downloads.json", {other});
         },
         "No release to install: the list has none\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessTest& self = *this;
        // Puts the good list and its URL back before the case changes them; otherwise one case's
        // damage would carry over into the next.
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
        // Also holds for the prefix cases: the bracketed detail must not break the message over
        // several lines.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(folder));
    }
}

// Here the job has started, so the heading and the finished steps are on standard output and the
// error alone is on standard error. What the folder held before must survive the failure.
TEST_F(HeadlessTest, FailingJobPrintsTheFinishedStepsThenTheError)
{
    struct Case {
        const char* name;
        std::function<void(HeadlessTest&)> setUp;
        // How many entries of `steps` below the run prints before it fails: 1 when the download
        // breaks, 2 when the check after it does. It must not exceed the length of that array.
        int doneSteps;
        std::string errorPrefix;
    };
    const Case cases[] = {
        {"download breaks off",
         [](HeadlessTest& t) {
             // Sends 200000 bytes but announces 600000, so the connection closes with 400000 still
             // owed and the client can tell that the body is incomplete.
             HttpReply cut = HttpReply::text(t.served.bytes.substr(0, 200000));
             cut.contentLength = t.served.bytes.size();
             t.server.route(t.artifactPath(), cut);
         },
         1,
         "Failed: Couldn't download ZARNITH: the connection to 127.0.0.1 ended before everything arrived. Try again. ("},
        {"jar missing", [](HeadlessTest& t) { t.server.route(t.artifactPath(), HttpReply::withStatus(404)); }, 1,
         "Failed: Couldn't download ZARNITH: 127.0.0.1 answered with HTTP 404.\n"},
        {"jar larger than listed",
         [](HeadlessTest& t) {
             ServedRelease smaller = t.served;
             // The list says 599999 and the server sends 600000, so a single byte too many has to
             // be enough to stop the download.
             smaller.announcedSize = t.served.bytes.size() - 1;
             t.server.serveReleaseList("/v1/downloads.json", {smaller});
         },
         1, "Failed: Couldn't download ZARNITH: the server sent more data than expected.\n"},
        {"wrong checksum",
         [](HeadlessTest& t) {
             // This changes the fixture's own `served`, not a copy, and nothing sets it back, so a
             // case added after this one would start with the false checksum.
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
        // Unlike the test above, this loop doesn't serve the good list again first. A case starts
        // from what the one before it left, so their order matters.
        c.setUp(self);
        const fs::path folder = temp / c.name;
        // Stands for the player's earlier copy. Its odd contents make it easy to see below that it
        // was neither replaced nor rewritten.
        ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", "keep me"));
        const auto result = install("folder", folder);

        std::string expected = "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n";
        for (int i = 0; i < c.doneSteps; ++i)
            expected += steps[i];
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err.rfind(c.errorPrefix, 0), 0u) << result.err;
        // The old jar and the lock file are the only entries: no half-written download stays, and
        // the old copy isn't removed before the new one is ready.
        EXPECT_EQ(entries(folder), (std::set<std::string>{"zarnith-1.0.2.jar", ".zarnith-install.lock"}));
        EXPECT_EQ(test::readTestFile(folder / "zarnith-1.0.2.jar"), "keep me");
    }
}

// Single quotes for the shell.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What a terminal shows for `bytes`: "\r" + erase-line clears the line being written; the
// terminal's own "\r" before each "\n" is dropped.
std::string onScreen(const std::string& bytes)
{
    std::string shown;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // compare() stops at the end of the string, so a lone "\r" among the last bytes is simply
        // unequal and falls through to the branches below.
        if (bytes.compare(i, 4, "\r\x1b[K") == 0) {
            line.clear();
            // With the loop's own increment this passes all four bytes of the sequence. For
            // example, "\r\x1b[KReading\r\x1b[Kdone\r\n" comes out as "done\n".
            i += 3;
        } else if (bytes[i] == '\n') {
            shown += line + "\n";
            line.clear();
        } else if (bytes[i] != '\r') {
            line += bytes[i];
        }
    }
    // Text after the last newline is kept, so a live line that was drawn and not erased at the end
    // shows up as a difference.
    return shown + line;
}

// The live progress line, through a real pseudo-terminal made by `script`.
TEST_F(HeadlessTest, ProgressLineOnlyOnATerminal)
{
    if (!fs::exists("/usr/bin/script"))
        GTEST_SKIP() << "script (bsdutils) is not installed";
    // Two seconds of download, so the line is redrawn with bytes, percentage and rate.
    server.route(artifactPath(), HttpReply::trickle(served.bytes, 30000, std::chrono::milliseconds(100)));
    const test::EnvironmentChanges environment = {
        {"ZARNITH_FABRIC_META_URL", server.origin()}, {"HOME", temp.string()}, {"XDG_DATA_HOME", std::nullopt}};
    // `script` runs the command on a pseudo-terminal and passes on what appears there. Its -e
    // option hands back the command's own exit code, -q drops its start and end messages, and
    // /dev/null takes the recording. The redirections are part of the command, so they apply to
    // the installer and not to `script`.
    auto run = [&](const std::string& name, const std::string& redirections) {
        const fs::path folder = temp / name;
        const std::string command = shellQuoted(test::installerPath()) + " --install-to folder --folder " +
                                    shellQuoted(folder.string()) + " --manifest-url " + shellQuoted(listUrl) + " " + redirections;
        return test::runProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, environment);
    };
    // What must be readable on standard output in each of the three runs, whether it went to the
    // terminal or to a file.
    auto expectedOut = [&](const std::string& name) {
        return "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + (temp / name).string() + "\n"
               "  done: Read the release list\n"
               "  done: Download ZARNITH 1.0.3\n"
               "  done: Check the file\n"
               "  done: Copy ZARNITH into the folder\n"
               "Installed.\n";
    };

    // Both streams on the same terminal: the live line is drawn and erased, and every
    // finished-step line starts on a clean line.
    test::ProgramResult result = run("both-on-terminal", "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A reference, not a copy: once `result` is assigned again below, `terminal` shows the later
    // run's output.
    const std::string& terminal = result.out;
    EXPECT_EQ(onScreen(terminal), expectedOut("both-on-terminal")) << terminal;
    // The total reads "600 KB" for 600000 bytes, so the units count in thousands. This pattern
    // stops at the percentage and thus also fits a redraw without a rate; the next one asks for
    // the rate.
    const std::regex download(R"(\r\x1b\[KDownloading ZARNITH: [0-9.]+ [KMG]?B of 600 KB, [0-9]{1,3}%)");
    const std::regex withRate(R"(Downloading ZARNITH: [^\r]*%, [0-9.]+ [KMG]?B/s)");
    EXPECT_TRUE(std::regex_search(terminal, download)) << terminal;
    EXPECT_TRUE(std::regex_search(terminal, withRate)) << terminal;
    EXPECT_NE(terminal.find("\r\x1b[KReading the release list"), std::string::npos) << terminal;
    // At most ten redraws a second (the download lasts about two seconds, the run a little longer).
    std::size_t draws = 0;
    // The count moves on by one byte after each hit and looks for the erase sequence together with
    // the word, so the "done: Download" line isn't counted.
    for (std::size_t at = terminal.find("\x1b[KDownloading"); at != std::string::npos;
         at = terminal.find("\x1b[KDownloading", at + 1))
        ++draws;
    // Ten a second over two seconds gives about 20. The limit of 60 leaves room for a slow machine
    // but still catches a redraw for each small read.
    EXPECT_LE(draws, 60u) << terminal;

    // Standard error on the terminal, standard output into a file: a script reads the output,
    // and the terminal gets no live line either. The file is as always.
    const fs::path outFile = temp / "out.txt";
    result = run("stderr-on-terminal", "> " + shellQuoted(outFile.string()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readTestFile(outFile), expectedOut("stderr-on-terminal"));
    // With standard output in a file, the terminal carries just standard error, so this has to be
    // empty.
    EXPECT_EQ(result.out, "") << "a live line was drawn";

    // Standard error into a file: no escape sequence anywhere, on either stream.
    const fs::path errFile = temp / "err.txt";
    result = run("stderr-in-file", "2> " + shellQuoted(errFile.string()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::readTestFile(errFile), "");
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    // The terminal still puts "\r" before each "\n", so the text has to go through onScreen() even
    // though no live line was drawn.
    EXPECT_EQ(onScreen(result.out), expectedOut("stderr-in-file"));
}

// With --no-profile the jar and the loader are set up, but no step for the launcher's installation
// is printed and launcher_profiles.json isn't created. The folder starts out empty, so the file
// could only come from this run.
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

// For these two destinations the run ends with a package file, and its output must give the full
// path of that file between the last step and "Installed.".
TEST_F(HeadlessTest, PackageDestinationsNameThePackage)
{
    struct Case {
        const char* destination;
        const char* file;
        // The label of the last step, which differs by launcher.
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
        // This must stop the test: with a shorter output the subtraction below would wrap around,
        // and substr would throw instead of reporting a failed check.
        ASSERT_GE(result.out.size(), tail.size());
        EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
        EXPECT_TRUE(fs::is_regular_file(folder / c.file));
    }
}

// Each of these would be picked (it is newer) if the list could steer a path or the terminal.
TEST_F(HeadlessTest, AHostileReleaseListSteersNoPathAndNoTerminal)
{
    std::vector<ServedRelease> releases = {served};
    // Copies the good release, ranks it higher and spoils one field, so each entry tests that
    // field alone. The good release stays first in the list as the one left to pick.
    const auto hostile = [&](std::function<void(ServedRelease&)> change) {
        ServedRelease release = served;
        release.sequence = 9;
        change(release);
        releases.push_back(release);
    };
    hostile([](ServedRelease& r) { r.version = "1/../../outside/pwned"; });
    // ESC ]0; up to the BEL byte is the sequence that sets a terminal's window title.
    hostile([](ServedRelease& r) { r.version = "1.0\x1b]0;PWNED\x07"; });
    // The length is given because a plain literal would end at the zero byte; the seven characters
    // include it and the ".sh" behind it.
    hostile([](ServedRelease& r) { r.version = std::string("1.0\0.sh", 7); });
    // These three bytes are U+202E in UTF-8, which makes the text after it display from right to
    // left.
    hostile([](ServedRelease& r) { r.version = "1.0\xe2\x80\xae"; });
    hostile([](ServedRelease& r) { r.fileName = "zarnith\x1b[2J\n.jar"; });
    // 246 + 4 = 250 bytes. That fits the 255 that common Linux file systems allow for a name, but
    // would no longer fit with the 12 bytes of ".zarnith-tmp" added.
    hostile([](ServedRelease& r) { r.fileName = std::string(246, 'z') + ".jar"; });
    // The game version is part of the Fabric request path, as in /v2/versions/loader/1.21.11, so a
    // version with "../" in it could lead to another address.
    hostile([](ServedRelease& r) { r.minecraft = "1.21.11/../../../../v2"; });
    listUrl = server.serveReleaseList("/v1/downloads.json", releases);

    const fs::path folder = temp / "downloads";
    fs::create_directories(folder);
    const auto result = install("curseforge", folder);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n", 0), 0u)
        << result.out;
    // The temporary folder is also HOME, so this covers both a path that climbed out of the target
    // and files written to the home folder.
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{"downloads"});
    EXPECT_EQ(entries(folder), (std::set<std::string>{"ZARNITH-1.0.3-curseforge.zip", ".zarnith-install.lock"}));
}

// Text from outside that is still printed (here a requirement from the release list, inside the
// error) shows its control characters instead of handing them to the terminal.
TEST_F(HeadlessTest, OutsideTextReachesTheTerminalEscaped)
{
    served.loaderRequirement = ">=99\x1b]0;PWNED\x07\xe2\x80\xae\r";
    listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    const fs::path folder = temp / ".minecraft";
    fs::create_directories(folder);
    const auto result = install("minecraft", folder, {"--no-profile"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed: Fabric has no loader version that matches >=99\\x1b]0;PWNED\\x07\\u202e\\x0d.\n");
    // The cast matters where char is signed: bytes from 0x80 up would be negative and wrongly
    // count as control characters.
    for (const std::string& stream : {result.out, result.err})
        EXPECT_FALSE(std::any_of(stream.begin(), stream.end(), [](char c) { return c != '\n' && (unsigned char)c < 0x20; }))
            << stream;
}

} // namespace
} // namespace zarnith
