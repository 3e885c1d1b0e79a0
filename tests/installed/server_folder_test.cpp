/*
 * Checks how a server folder is read, first the parsers on literal text, then readServerFolder on
 * folders built on disk. The folder tests write files step by step and read the folder again, so
 * the order of the writes matters: later expectations rest on files left by earlier steps. The
 * last test covers world names that lead outside the server folder.
 */
#include "installed/server_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A key ends at =, : or a blank; blanks after the separator go, trailing ones stay, and the last
// of two equal keys wins. An empty value is an empty string, a missing key no value.
TEST(ServerProperties, ReadsValuesAsJavaDoes)
{
    struct Case {
        const char* text;
        const char* key;
        std::optional<std::string> value;
    };
    // A backslash at a line end joins the next line without its indent, so a and b on two lines
    // read as ab. An escaped = belongs to the key, and a lone backslash at the end of the text is
    // dropped.
    const Case cases[] = {
        {"level-name=world2\n", "level-name", "world2"},
        {"#level-name=commented\nlevel-name = spaced out \r\n", "level-name", "spaced out "},
        {"level-name:colon", "level-name", "colon"},
        {"level-name  blank-separated", "level-name", "blank-separated"},
        {"level-name=first\nlevel-name=last\n", "level-name", "last"},
        {"level-name=a\\\n    b\n", "level-name", "ab"},
        {"level\\=name=escaped key\n", "level=name", "escaped key"},
        {"level-name=w\\u0041rld\n", "level-name", "wArld"},
        {"! a comment\nlevel-name=\n", "level-name", ""},
        {"motd=hi\n", "level-name", std::nullopt},
        {"level-name=trailing\\", "level-name", "trailing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::propertyValue(c.text, c.key), c.value) << c.text;
    // Both a missing and an empty level-name fall back to world, Minecraft's default.
    EXPECT_EQ(formats::levelName("motd=x\n"), "world");
    EXPECT_EQ(formats::levelName("level-name=\n"), "world");
    EXPECT_EQ(formats::levelName("level-name=survival\n"), "survival");
}

TEST(ServerVersions, LauncherPropertiesVersionJsonModEnvironmentAndEula)
{
    const auto launcher = formats::launcherVersions("fabric-loader-version=0.17.3\ngame-version=1.21.11\n");
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->minecraft, "1.21.11");
    EXPECT_EQ(launcher->loader, "0.17.3");
    // Without a loader version, missing or empty, there is no result at all, even though the game
    // version is there.
    EXPECT_FALSE(formats::launcherVersions("game-version=1.21.11\n"));
    EXPECT_FALSE(formats::launcherVersions("fabric-loader-version=\ngame-version=1.21.11\n"));

    EXPECT_EQ(formats::serverJarVersion(R"({"id": "1.21.11", "world_version": 4000})"), "1.21.11");
    for (const char* broken : {"", "[]", R"({"id": 5})", R"({"id": ""})", R"({"name": "1.21"})", "{\"id\": \"1.2"})
        EXPECT_FALSE(formats::serverJarVersion(broken)) << broken;

    EXPECT_FALSE(formats::runsOnServer(R"({"id": "zarnith", "environment": "client"})"));
    // Of these cases only the plain string client rules the server out; an array or unreadable
    // text does not.
    for (const char* runs : {R"({"environment": "*"})", R"({"environment": "server"})", R"({"id": "x"})",
                             R"({"environment": ["client"]})", "not json"})
        EXPECT_TRUE(formats::runsOnServer(runs)) << runs;

    EXPECT_TRUE(formats::eulaAccepted("#By changing...\neula=true\n"));
    EXPECT_TRUE(formats::eulaAccepted("eula=TRUE"));
    // The value must be true as a whole, in upper or lower case, and a commented line doesn't
    // count.
    for (const char* refused : {"eula=false\n", "#eula=true\n", "eula=true-ish\n", ""})
        EXPECT_FALSE(formats::eulaAccepted(refused)) << refused;
}

TEST(ServerFolderReader, FindsTheWorldAndTheServersVersion)
{
    TempFolder temp;
    const fs::path folder = temp / "server";
    EXPECT_FALSE(readServerFolder(folder).exists);

    ASSERT_TRUE(test::writeTestFile(folder / "server.properties", "level-name=survival\n"));
    ServerFolder read = readServerFolder(folder);
    EXPECT_TRUE(read.looksLikeServer);
    EXPECT_FALSE(read.hasWorld);
    EXPECT_FALSE(read.minecraft);
    // A decoy in the default world folder: level-name says survival, so this level.dat must not
    // count.
    ASSERT_TRUE(test::writeTestFile(folder / "world" / "level.dat", "not the one"));
    EXPECT_FALSE(readServerFolder(folder).hasWorld);
    ASSERT_TRUE(test::writeTestFile(folder / "survival" / "level.dat", "level"));
    read = readServerFolder(folder);
    EXPECT_TRUE(read.hasWorld);
    EXPECT_EQ(read.worldName, "survival");

    // The vanilla jar named by Fabric's installer layout, then Fabric's own launcher, which wins.
    ASSERT_TRUE(test::writeTestFile(folder / "fabric-server-launcher.properties", "serverJar=vanilla.jar\n"));
    ASSERT_TRUE(test::writeTestFile(folder / "vanilla.jar", test::makeZip({{"version.json", R"({"id": "1.21.4"})"}})));
    // Called server.jar but not named by the serverJar line, so its 1.20.1 must lose to the 1.21.4
    // of vanilla.jar.
    ASSERT_TRUE(test::writeTestFile(folder / "server.jar", test::makeZip({{"version.json", R"({"id": "1.20.1"})"}})));
    EXPECT_EQ(readServerFolder(folder).minecraft, "1.21.4");
    ASSERT_TRUE(test::writeTestFile(folder / kServerLauncherName, test::makeZip({{"META-INF/MANIFEST.MF", "x"}})));
    EXPECT_EQ(readServerFolder(folder).minecraft, "1.21.4") << "a stub launcher knows no versions";
    // The launcher's own install.properties now overrides the 1.21.4 from vanilla.jar.
    ASSERT_TRUE(test::writeTestFile(folder / kServerLauncherName,
                                    test::makeZip({{"install.properties", "fabric-loader-version=0.17.3\ngame-version=1.21.11\n"}})));
    read = readServerFolder(folder);
    EXPECT_EQ(read.minecraft, "1.21.11");
    ASSERT_TRUE(read.launcher);
    EXPECT_EQ(read.launcher->loader, "0.17.3");
}

TEST(ServerFolderReader, NeverFollowsTheWorldOutOfTheFolder)
{
    TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "outside" / "level.dat", "level"));
    const std::string absolute = (temp / "outside").string();
    for (const std::string& name : {std::string("../outside"), absolute, std::string("link")}) {
        SCOPED_TRACE(name);
        const fs::path folder = temp / (name == "link" ? "s-link" : name == absolute ? "s-abs" : "s-up");
        ASSERT_TRUE(test::writeTestFile(folder / "server.properties", "level-name=" + name + "\n"));
        if (name == "link") {
            // Taking an error_code keeps a refused link from throwing, so only this case is
            // skipped.
            std::error_code ec;
            fs::create_directory_symlink(temp / "outside", folder / "link", ec);
            if (ec)
                continue; // a system without links for this user has no such world either
        }
        EXPECT_TRUE(readServerFolder(folder).hasWorld) << "taken for a world, never looked into";
    }
    // A folder that is really there and holds no level.dat is no world.
    const fs::path plain = temp / "plain";
    // No server.properties is written here, so the default name world applies; its folder exists
    // but has only a session.lock.
    ASSERT_TRUE(test::writeTestFile(plain / "world" / "session.lock", ""));
    EXPECT_FALSE(readServerFolder(plain).hasWorld);
}

} // namespace
} // namespace zarnith
