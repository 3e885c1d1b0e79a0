// The real program setting up a dedicated server's folder headless, against a loopback server
// that answers as the release list, Fabric's metadata service and Mojang's, with stand-in java
// programs on PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "support/run_program.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::TempFolder;

// The paths the fixture answers on its loopback server. Game, loader and launcher version are all
// part of the launcher's path, so a run that picks other versions misses this route, and the hit
// counts taken on it later cover exactly this combination.
constexpr const char* kInstallerListPath = "/v2/versions/installer";
constexpr const char* kLauncherPath = "/v2/versions/loader/1.21.11/0.17.3/1.1.0/server/jar";
constexpr const char* kManifestPath = "/mc/game/version_manifest_v2.json";
// Has to be the address the manifest fixture gives for 1.21.11 once its MOJANG placeholders are
// replaced; the Java version the server needs is read from the answer.
constexpr const char* kVersionPath = "/v1/packages/bbbb/1.21.11.json";

// Both lines end in a line feed. The two values are what lets a later run tell which game and
// loader the launcher in a folder starts.
std::string installProperties(const std::string& game, const std::string& loader)
{
    return "fabric-loader-version=" + loader + "\ngame-version=" + game + "\n";
}

// Fabric's executable launcher as far as the installer reads it: a jar with install.properties.
std::string launcherJar(const std::string& game, const std::string& loader)
{
    return test::makeZip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMain-Class: net.fabricmc.installer.ServerLauncher\n"},
                          {"install.properties", installProperties(game, loader)}});
}

// The id in version.json is how the installer learns which Minecraft version a folder's world
// belongs to: vanillaJar("1.20.4") beside a world leads to the refusal that names 1.20.4. The
// class entry is only filler.
std::string vanillaJar(const std::string& id)
{
    return test::makeZip({{"version.json", "{\"id\": \"" + id + "\", \"name\": \"" + id + "\", \"world_version\": 4000}"},
                          {"net/minecraft/bundler/Main.class", std::string(300, 'b')}});
}

// Always version 1.0.3 of the mod, with `environment` as the one thing that varies: "*" installs,
// "client" is refused for a server. Jars of older versions come from test::modJar, which takes the
// id and version instead.
std::string modJar(const std::string& environment)
{
    return test::makeZip({{"com/example/Mod.class", std::string(600, 'c')},
                          {"fabric.mod.json", "{\"schemaVersion\": 1, \"id\": \"zarnith\", \"version\": \"1.0.3\", "
                                              "\"environment\": \"" + environment + "\"}"}});
}

test::ServedRelease serverRelease(const std::string& environment = "*")
{
    // Only the bytes are set; the other fields keep the defaults of ServedRelease, and the
    // expected texts below count on those describing zarnith-1.0.3.jar.
    test::ServedRelease release;
    release.bytes = modJar(environment);
    return release;
}

// A file that can't be read gives a text naming its path, so a comparison fails with a readable
// message instead of stopping the test on an empty optional.
std::string file(const fs::path& path)
{
    return test::readTestFile(path).value_or("<missing " + path.string() + ">");
}

// Everything under `folder`: each entry's kind, bytes and permissions, by relative path.
std::map<std::string, std::string> tree(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // A folder that is absent and one that is empty both give an empty map. A test that cares
    // whether the folder itself was created has to ask fs::exists as well.
    if (!fs::exists(folder, ec))
        return entries;
    // The error_code overloads end the walk on an error instead of throwing out of the test.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status describes a link itself, not its target, so replacing a file by a link to
        // an equal file would still show as a change.
        const fs::file_status status = it->symlink_status();
        // The permissions are printed in decimal, so mode 0644 reads 420. Times are not recorded:
        // a file rewritten with the same bytes and mode counts as unchanged.
        std::string value = std::to_string(static_cast<int>(status.type())) + ":" +
                            std::to_string(static_cast<int>(status.permissions())) + ":";
        if (fs::is_regular_file(status))
            value += file(it->path());
        // Keys are relative with no leading separator, such as "mods/zarnith-1.0.3.jar"; the tests
        // erase entries by exactly this form. Folders get an entry of their own, beside the files
        // in them.
        entries[fs::relative(it->path(), folder).string()] = value;
    }
    return entries;
}

void writeProgram(const fs::path& path, const std::string& text)
{
    // A failed ASSERT returns from this helper only. The test is marked as failed but its caller
    // carries on.
    ASSERT_TRUE(test::writeTestFile(path, text));
    // Replaces the mode with 0700; without the execute bit the script could not be started as a
    // program.
    fs::permissions(path, fs::perms::owner_all);
}

// Each test gets its own loopback server and temporary folders. The constructor sets up answers
// for a run that succeeds with Java 21; a test then replaces single routes or the java script to
// reach another outcome, and calls install() to run the real program against them. Routes may be
// changed between runs, since every run asks the server afresh.
class ServerEndToEnd : public ::testing::Test {
protected:
    // The release is a parameter so that a derived fixture can serve another jar; the default lets
    // gtest construct this one without arguments.
    explicit ServerEndToEnd(test::ServedRelease release = serverRelease()) : rig(std::move(release))
    {
        rig.server.route(kInstallerListPath, HttpReply::json(test::destinationFixture("fabric-meta/installer-list.json")));
        rig.server.route(kLauncherPath, HttpReply::text(launcher, "application/java-archive"));
        std::string manifest = test::destinationFixture("mojang/version_manifest_v2.json");
        // The server's origin is known only at run time, so the fixture holds the six-letter
        // placeholder MOJANG where it belongs. Each pass searches from the start again, which ends
        // because the origin put in does not contain that word.
        for (std::size_t at; (at = manifest.find("MOJANG")) != std::string::npos;)
            manifest.replace(at, 6, rig.server.origin());
        rig.server.route(kManifestPath, HttpReply::json(manifest));
        rig.server.route(kVersionPath, HttpReply::json(test::destinationFixture("mojang/1.21.11.json")));
        // Must agree with javaOk(), which expects this java to be reported as Java 21.
        javaPrints("openjdk version \"21.0.2\" 2024-01-16");
    }

    // The java on PATH says this on standard error.
    void javaPrints(const std::string& firstLine)
    {
        // Real java prints its version on standard error too. The text goes between single quotes
        // in the script, so double quotes in it survive, but it must not contain a single quote
        // itself.
        writeProgram(bin / "java", "#!/bin/sh\necho '" + firstLine + "' >&2\necho 'OpenJDK Runtime Environment' >&2\n");
    }

    // Runs the installer for a server in `folder` and waits for its result. `extra` is appended to
    // the command line. Of the variables set here, a test can replace PATH and
    // ZARNITH_MOJANG_META_URL through `environment`; the others are added whatever it holds.
    test::ProgramResult install(const fs::path& folder, std::vector<std::string> extra = {},
                                test::EnvironmentChanges environment = {})
    {
        std::vector<std::string> arguments = {"--install-to", "server", "--folder", folder.string(), "--manifest-url",
                                              rig.listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        environment.push_back({"ZARNITH_FABRIC_META_URL", rig.server.origin()});
        environment.push_back({"JAVA_HOME", std::nullopt});
        // Downloads land in a folder of the test's own, which lets a test check that no temporary
        // is left after the run.
        environment.push_back({"TMPDIR", scratch.string()});
        // Captures by reference, so it looks through the list as it stands at the call. It is
        // asked only about names not pushed above.
        const auto given = [&environment](const char* name) {
            for (const auto& change : environment)
                if (change.first == name)
                    return true;
            return false;
        };
        if (!given("PATH"))
            environment.push_back({"PATH", bin.string() + ":/usr/bin:/bin"});
        if (!given("ZARNITH_MOJANG_META_URL"))
            environment.push_back({"ZARNITH_MOJANG_META_URL", rig.server.origin()});
        // Has to exist before the run, as TMPDIR names it; it also lets fs::is_empty be called on
        // it afterwards without an exception.
        fs::create_directories(scratch);
        return test::runInstaller(arguments, environment);
    }

    // The start of standard output for a successful run, up to and including "Installed.". The
    // EULA step is listed only when it was accepted on the command line. Lines about an update,
    // Java and the EULA follow, so a test appends those it expects and compares the whole output.
    static std::string steps(const fs::path& folder, bool eula)
    {
        return "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
               "  done: Read the release list\n"
               "  done: Check the server's world\n"
               "  done: Download ZARNITH 1.0.3\n"
               "  done: Check the file\n"
               "  done: Set up Fabric's server launcher\n"
               "  done: Add ZARNITH to the mods folder\n"
               "  done: Write the start scripts\n" +
               std::string(eula ? "  done: Accept Minecraft's EULA\n" : "") +
               "  done: Check Java\n"
               "Installed.\n";
    }

    // The closing line when the java found is new enough; 21 is the major version of the "21.0.2"
    // set in the constructor.
    std::string javaOk() const
    {
        return "The server will start the java at " + (bin / "java").string() +
               " (Java 21), which is new enough. Start it with ./start.sh.\n";
    }

    // Expected after the Java line when a run had no --accept-eula and eula.txt does not accept it
    // yet.
    static std::string eulaLine(const fs::path& folder)
    {
        return "Minecraft's server starts only once you accept its EULA (https://aka.ms/MinecraftEULA): read it, then "
               "run again with --accept-eula, or set eula=true in " + (folder / "eula.txt").string() + ".\n";
    }

    // Kept as a member so that the bytes served and the bytes expected in the folder are the same
    // string. Its game and loader must match those in kLauncherPath.
    std::string launcher = launcherJar("1.21.11", "0.17.3");
    test::DestinationRig rig;
    TempFolder temp;
    // Built from `temp`, so it and `scratch` have to stay declared after it: members are
    // initialized in the order of their declaration.
    fs::path bin = temp / "bin";
    fs::path scratch = temp / "tmp";
};

TEST_F(ServerEndToEnd, NewFolderStartsWithItsScripts)
{
    // Neither "new" nor "server" exists, so the run must create the parent too.
    const fs::path folder = temp / "new" / "server";
    const auto result = install(folder, {"--accept-eula"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, steps(folder, true) + javaOk());
    EXPECT_EQ(file(folder / "fabric-server-launch.jar"), launcher);
    EXPECT_EQ(file(folder / "mods" / "zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_EQ(file(folder / "eula.txt"),
              "#By changing the setting below to TRUE you are indicating your agreement to the Minecraft EULA "
              "(https://aka.ms/MinecraftEULA).\neula=true\n");
    EXPECT_TRUE(fs::is_empty(scratch)) << "the download's temporary stays behind";
    // The exact set of names, so a stray file fails the test. The lock file is expected: an
    // installation leaves it behind.
    EXPECT_EQ(test::entries(folder), (std::set<std::string>{"eula.txt", "fabric-server-launch.jar", "mods", "start.bat",
                                                             "start.sh", ".zarnith-install.lock"}));
    const std::string bat = file(folder / "start.bat");
    // Starts and ends with a line break, so the command must be a whole line. %* hands on the
    // arguments given to the script.
    EXPECT_NE(bat.find("\r\n\"%ZARNITH_JAVA%\" -Xmx2G -jar fabric-server-launch.jar nogui %*\r\n"), std::string::npos) << bat;
    // cmd reads CRLF lines: every line end of start.bat is one.
    std::size_t lines = 0;
    // `at > 0` is tested first, so a line feed at the very start fails the check instead of
    // reading before the string. The count below keeps the loop from passing on a file with no
    // lines at all.
    for (std::size_t at = bat.find('\n'); at != std::string::npos; at = bat.find('\n', at + 1), ++lines)
        EXPECT_TRUE(at > 0 && bat[at - 1] == '\r') << "a bare line feed at " << at;
    EXPECT_GE(lines, 5u);

    // Started for real from elsewhere: the java it starts runs in the server's folder.
    const fs::perms perms = fs::status(folder / "start.sh").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    // This java writes down its working folder, then adds its arguments as a second line. It sits
    // in a JDK layout because start.sh is pointed to it by JAVA_HOME.
    writeProgram(temp / "jdk" / "bin" / "java",
                 "#!/bin/sh\npwd > '" + (temp / "called").string() + "'\necho \"$@\" >> '" + (temp / "called").string() + "'\n");
    const auto started = test::runProgram((folder / "start.sh").string(), {"--port", "25570"},
                                          {{"JAVA_HOME", (temp / "jdk").string()}});
    EXPECT_EQ(started.exitCode, 0) << started.err;
    // The script's own arguments come after nogui, in the order given.
    EXPECT_EQ(file(temp / "called"), folder.string() + "\n-Xmx2G -jar fabric-server-launch.jar nogui --port 25570\n");
}

// A vanilla server of the release's version: everything of the owner's stays byte for byte.
TEST_F(ServerEndToEnd, ExistingVanillaServerKeepsItsWorldAndSettings)
{
    const fs::path folder = temp / "vanilla";
    // The same version as the release, so the world check passes without --allow-version-change.
    ASSERT_TRUE(test::writeTestFile(folder / "server.jar", vanillaJar("1.21.11")));
    // Names the world's folder: the server's world is "survival" here, not the usual "world".
    ASSERT_TRUE(test::writeTestFile(folder / "server.properties", "#Minecraft server properties\nlevel-name=survival\nmotd=hi\n"));
    ASSERT_TRUE(test::writeTestFile(folder / "survival" / "level.dat", std::string(100, '\x0a')));
    ASSERT_TRUE(test::writeTestFile(folder / "survival" / "region" / "r.0.0.mca", "region"));
    ASSERT_TRUE(test::writeTestFile(folder / "ops.json", "[]"));
    ASSERT_TRUE(test::writeTestFile(folder / "whitelist.json", "[{\"name\": \"a\"}]"));
    ASSERT_TRUE(test::writeTestFile(folder / "config" / "other.toml", "x = 1\n"));
    ASSERT_TRUE(test::writeTestFile(folder / "mods" / "other-mod.jar", "other"));
    // The older jar of the mod is the one file the run may take away; it is also where "Updated
    // from 1.0.2." comes from.
    ASSERT_TRUE(test::writeTestFile(folder / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(folder / "eula.txt", "#comment\neula=false\n"));
    std::map<std::string, std::string> before = tree(folder);
    // Java 17 is too old for this version, which gives advice at the end of the output but still
    // exit code 0.
    javaPrints("openjdk version \"17.0.12\" 2024-07-16");

    const auto result = install(folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, steps(folder, false) + "Updated from 1.0.2.\n" +
                              "This server needs Java 21 or newer; the java at " + (bin / "java").string() +
                              " is Java 17. Install Java 21, then start the server with ./start.sh.\n" + eulaLine(folder));
    std::map<std::string, std::string> after = tree(folder);
    // erase returns how many entries it removed, so 1 proves that the file was added. With these
    // gone from `after` and the old jar gone from `before`, the two maps must be equal,
    // permissions included.
    for (const char* added : {"fabric-server-launch.jar", "start.sh", "start.bat", "mods/zarnith-1.0.3.jar",
                              ".zarnith-install.lock"})
        EXPECT_EQ(after.erase(added), 1u) << added;
    EXPECT_EQ(before.erase("mods/zarnith-1.0.2.jar"), 1u);
    EXPECT_EQ(after, before);
}

// What stops the run leaves the folder exactly as it was, a folder that was not there included.
TEST_F(ServerEndToEnd, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        std::string serverJar;   // empty: none
        bool world;
        std::string message;
    };
    // In the messages "The world world" is the word followed by the folder's name. The second
    // version comes from server.jar; the last case has no server.jar and a level.dat that is just
    // the text "level", so nothing tells the version.
    const std::vector<Case> cases = {
        {"missing", "", false, ""},
        {"other-version", vanillaJar("1.20.4"), true,
         "The world world in this folder is for Minecraft 1.20.4, and ZARNITH 1.0.3 is for Minecraft 1.21.11. Minecraft "
         "converts a world to a newer version only one way. Back the world up, then run again with "
         "--allow-version-change. Nothing was changed."},
        {"unknown-version", "", true,
         "The Minecraft version of the world world in this folder can't be told, and ZARNITH 1.0.3 is for Minecraft "
         "1.21.11. Minecraft converts a world to a newer version only one way. Back the world up, then run again with "
         "--allow-version-change. Nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = temp / c.name;
        if (!c.serverJar.empty()) {
            ASSERT_TRUE(test::writeTestFile(folder / "server.jar", c.serverJar));
        }
        if (c.world) {
            ASSERT_TRUE(test::writeTestFile(folder / "world" / "level.dat", "level"));
        }
        const std::map<std::string, std::string> before = tree(folder);
        if (c.message.empty())
            continue; // the world check passes; the client-only jar below stops this one
        // Hits are counted by path, so the origin is cut off the front of the full URL.
        const std::string artifact = rig.server.artifactUrl(rig.served).substr(rig.server.origin().size());
        // Taken anew for each case, because the allowed run at the end of the previous one
        // downloads the jar and raises the count.
        const int downloads = rig.server.hits(artifact);
        const auto result = install(folder);
        EXPECT_EQ(result.exitCode, 1) << result.out;
        EXPECT_EQ(result.err, "Failed: " + c.message + "\n");
        // Also shows that a refused run leaves no lock file or start script.
        EXPECT_EQ(tree(folder), before);
        EXPECT_EQ(rig.server.hits(artifact), downloads) << "nothing is fetched for a refused world";

        // The same folder again, now with consent: the refusal must not have left anything that
        // blocks a later run.
        const auto allowed = install(folder, {"--allow-version-change"});
        EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
        EXPECT_EQ(file(folder / "mods" / "zarnith-1.0.3.jar"), rig.served.bytes);
        EXPECT_EQ(file(folder / "world" / "level.dat"), "level");
    }
}

// The same setup with a jar whose fabric.mod.json says "client", to reach the refusal that depends
// on the mod itself rather than on the folder.
class ClientOnlyServer : public ServerEndToEnd {
protected:
    ClientOnlyServer() : ServerEndToEnd(serverRelease("client")) {}
};

TEST_F(ClientOnlyServer, IsRefusedWithTheFolderUntouched)
{
    const fs::path existing = temp / "existing";
    ASSERT_TRUE(test::writeTestFile(existing / "server.properties", "level-name=world\n"));
    ASSERT_TRUE(test::writeTestFile(existing / "mods" / "zarnith-1.0.2.jar", "old"));
    const std::map<std::string, std::string> before = tree(existing);
    // One folder the run would have to create and one already in use, since leaving each untouched
    // means something different: no folder at all, or equal contents.
    for (const fs::path& folder : {temp / "not-there" / "server", existing}) {
        SCOPED_TRACE(folder.string());
        const auto result = install(folder, {"--accept-eula"});
        EXPECT_EQ(result.exitCode, 1) << result.out;
        EXPECT_EQ(result.err, "Failed: ZARNITH runs only in the game client, so a server would not load it. Nothing was "
                              "changed.\n");
        EXPECT_EQ(result.out.find("done: Check the file"), std::string::npos) << result.out;
        EXPECT_TRUE(fs::is_empty(scratch));
    }
    // Checks the parent, so an empty folder left on the way to "server" fails as well; tree()
    // could not show that.
    EXPECT_FALSE(fs::exists(temp / "not-there"));
    EXPECT_EQ(tree(existing), before);
}

// start.sh and start.bat: the owner's stay, ours follow the command and keep the owner's memory.
TEST_F(ServerEndToEnd, ScriptsOfTheOwnerStayAndOursKeepTheirMemory)
{
    const fs::path folder = temp / "scripts";
    const std::string own = "#!/bin/sh\njava -Xmx8G -jar server.jar\n";
    ASSERT_TRUE(test::writeTestFile(folder / "start.sh", own));
    // The first run meets the owner's start.sh and writes a start.bat of its own, which the next
    // lines turn into one from an earlier time.
    ASSERT_EQ(install(folder).exitCode, 0);
    std::string bat = file(folder / "start.bat");
    const std::size_t at = bat.find("-Xmx2G");
    // Stops here if the text is absent, because replace throws when given npos.
    ASSERT_NE(at, std::string::npos);
    bat.replace(at, 6, "-Xmx6G");
    // Cuts the command before nogui, so it ends in "-Xmx6G -jar fabric-server-launch.jar " and a
    // line break. The next run must recognise it as its own, put back "nogui %*" and keep 6G,
    // which makes the file equal to `bat` again.
    const std::string older = bat.substr(0, bat.find("nogui")) + "\r\n"; // an older command of ours
    ASSERT_TRUE(test::writeTestFile(folder / "start.bat", older));

    const auto result = install(folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(file(folder / "start.sh"), own);
    EXPECT_NE(result.out.find("Installed.\nThe ZARNITH 1.0.3 here was intact; it was installed again.\n"),
              std::string::npos)
        << result.out;
    // The suggested command has the default 2G, not the 8G in the owner's script: that script is
    // left alone and its memory is not taken over.
    EXPECT_NE(result.out.find("start.sh is not one of ours, so it was kept. It should run, from the server's folder: "
                              "java -Xmx2G -jar fabric-server-launch.jar nogui\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(file(folder / "start.bat"), bat);
}

// The same release again: only a new loader brings a new launcher jar.
TEST_F(ServerEndToEnd, UpdatesTheLauncherOnlyForANewLoader)
{
    const fs::path folder = temp / "update";
    ASSERT_EQ(install(folder).exitCode, 0);
    // The count is for the server's whole life, so a second run that fetches nothing leaves it at
    // 1.
    EXPECT_EQ(rig.server.hits(kLauncherPath), 1);
    ASSERT_EQ(install(folder).exitCode, 0);
    EXPECT_EQ(rig.server.hits(kLauncherPath), 1) << "the launcher there starts this game and loader already";

    // Fabric now offers a newer loader: the launcher is fetched for it and replaces the old one.
    std::string list = test::destinationFixture("fabric-meta/loader-list-1.21.11.json");
    const std::string newer = launcherJar("1.21.11", "0.17.4");
    // Replaces the rig's answer for this path. The entry must be marked stable, and the launcher's
    // path for 0.17.4 needs its own route below.
    rig.server.route(test::kLoaderListPath,
                     HttpReply::json("[{\"loader\": {\"version\": \"0.17.4\", \"stable\": true}}]"));
    rig.server.route("/v2/versions/loader/1.21.11/0.17.4/1.1.0/server/jar", HttpReply::text(newer));
    const auto result = install(folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(file(folder / "fabric-server-launch.jar"), newer);

    // Fabric's installer layout: its stub gives way to the launcher, its libraries stay.
    const fs::path layout = temp / "layout";
    // The stub has no install.properties, so it can't pass for a launcher of this game and loader
    // and is replaced, though the file name is the same.
    ASSERT_TRUE(test::writeTestFile(layout / "fabric-server-launch.jar", test::makeZip({{"META-INF/MANIFEST.MF", "stub"}})));
    ASSERT_TRUE(test::writeTestFile(layout / "fabric-server-launcher.properties", "serverJar=server.jar\n"));
    ASSERT_TRUE(test::writeTestFile(layout / "server.jar", vanillaJar("1.21.11")));
    ASSERT_TRUE(test::writeTestFile(layout / "libraries" / "net" / "fabricmc" / "loader.jar", "lib"));
    ASSERT_EQ(install(layout).exitCode, 0);
    // The routes still offer 0.17.4, so this folder gets the newer launcher, not the fixture's
    // first one.
    EXPECT_EQ(file(layout / "fabric-server-launch.jar"), newer);
    EXPECT_EQ(file(layout / "libraries" / "net" / "fabricmc" / "loader.jar"), "lib");
    EXPECT_EQ(file(layout / "fabric-server-launcher.properties"), "serverJar=server.jar\n");
}

TEST_F(ServerEndToEnd, FabricAnswersThatAreNoLauncherStopTheRun)
{
    const fs::path folder = temp / "bad-launcher";
    rig.server.route(kLauncherPath, HttpReply::text("<html>maintenance</html>"));
    auto result = install(folder);
    EXPECT_EQ(result.exitCode, 1);
    // rfind with position 0 matches only at the start. The reason in the parentheses is left open.
    EXPECT_EQ(result.err.rfind("Failed: Fabric's server launcher isn't a jar (", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(folder / "fabric-server-launch.jar"));

    // The launcher's route still answers with HTML, so getting this other message shows that the
    // list is judged before a launcher is fetched.
    rig.server.route(kInstallerListPath, HttpReply::json(R"([{"version": "1.2.0", "stable": false}])"));
    result = install(folder);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed: Fabric lists no stable version of its server launcher.\n");
}

// The Java line in each case the check can end in; the installation completes in all of them.
TEST_F(ServerEndToEnd, JavaLines)
{
    const fs::path folder = temp / "java";
    const std::string java = (bin / "java").string();
    struct Case {
        const char* name;
        std::string javaScript; // empty: no java on PATH
        test::EnvironmentChanges environment;
        std::string line;
    };
    const std::string origin = rig.server.origin();
    // The first case replaces PATH, so that no system java is found. The last one sends the Mojang
    // lookup to a path without a route, which gives the 404; the java is then named without a
    // verdict, though 17 would be too old.
    const std::vector<Case> cases = {
        {"none", "", {{"PATH", bin.string()}},
         "This server needs Java 21 or newer, and no Java was found (JAVA_HOME, PATH). Install Java 21, then start the "
         "server with ./start.sh."},
        {"garbage", "echo 'Error: could not open jvm.cfg' >&2\nexit 1\n", {},
         "The java at " + java + " didn't say which version it is; this server needs Java 21 or newer."},
        {"mojang unreachable", "echo 'openjdk version \"17.0.12\"' >&2\n",
         {{"ZARNITH_MOJANG_META_URL", origin + "/gone"}},
         "The server will start the java at " + java + " (Java 17); which Java Minecraft 1.21.11 needs couldn't be "
         "checked (127.0.0.1 answered with HTTP 404)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the java of the constructor or the previous case; removing a file that is not
        // there is no error.
        fs::remove(bin / "java");
        if (!c.javaScript.empty())
            writeProgram(bin / "java", "#!/bin/sh\n" + c.javaScript);
        const auto result = install(folder, {"--accept-eula"}, c.environment);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // All cases share one folder, so later runs also report a reinstallation; only the end is
        // compared. --accept-eula keeps the EULA line from following, and the leading line break
        // makes the match cover the whole last line.
        EXPECT_TRUE(result.out.ends_with("\n" + c.line + "\n")) << result.out;
    }
}

// Needs no server, as the variable is checked before anything is fetched. The status run has to
// stop as well, and both give exit code 2, unlike the 1 of a failed installation.
TEST(ServerCommandLine, AnUnusableMojangUrlStopsEveryRun)
{
    TempFolder temp;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--install-to", "server", "--folder", (temp / "s").string()},
          std::vector<std::string>{"--status", "text", "--home", temp.string()}}) {
        const auto result = test::runInstaller(arguments, {{"ZARNITH_MOJANG_META_URL", "ftp://mirror\x1b[31m"}});
        EXPECT_EQ(result.exitCode, 2);
        // The escape character of the value comes back as the four characters \x1b, so the message
        // can't change the terminal's colours.
        EXPECT_EQ(result.err, "ZARNITH_MOJANG_META_URL is not a usable URL: ftp://mirror\\x1b[31m\n");
    }
    EXPECT_FALSE(fs::exists(temp / "s"));
}

// What a server holds is listed as the destination "Dedicated server", and removal takes the jar only.
TEST_F(ServerEndToEnd, StatusAndRemoval)
{
    const fs::path folder = temp / "listed";
    ASSERT_EQ(install(folder).exitCode, 0);
    // Calls the program directly, since install() would add the options of an installation.
    auto status = test::runInstaller({"--status", "text", "--home", (temp / "home").string(), "--folder", folder.string(),
                                      "--destination", "server", "--manifest-url", rig.listUrl});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Dedicated server"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("1.21.11"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find((folder / "mods" / "zarnith-1.0.3.jar").string() + ": 1.0.3, intact"), std::string::npos)
        << status.out;
    status = test::runInstaller({"--status", "json", "--home", (temp / "home").string(), "--folder", folder.string(),
                                 "--destination", "server", "--manifest-url", rig.listUrl});
    EXPECT_NE(status.out.find("\"destination\": \"server\""), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"loaderVersion\": \"0.17.3\""), std::string::npos) << status.out;

    const std::map<std::string, std::string> before = tree(folder);
    const auto removed = test::runInstaller({"--uninstall-from", "server", "--folder", folder.string()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_NE(removed.out.find("Fabric's server launcher (fabric-server-launch.jar) and the start scripts stay: the "
                               "server starts without ZARNITH.\n"),
              std::string::npos)
        << removed.out;
    std::map<std::string, std::string> after = tree(folder);
    std::map<std::string, std::string> expected = before;
    // Only the jar's entry goes: the mods folder keeps its own entry, so the removal must leave it
    // there even when empty.
    expected.erase("mods/zarnith-1.0.3.jar");
    expected.erase(".zarnith-install.lock"); // a removal takes its lock file with it
    EXPECT_EQ(after, expected);
}

} // namespace
} // namespace zarnith
