/*
 * Covers Prism installs at two levels. The format tests call the text builders directly and fix
 * what instance.cfg and mmc-pack.json look like, new or updated. The step tests run jobs on a
 * temporary Prism data folder and compare the files on disk, often with those same builders. A new
 * instance is prepared under instances/.tmp and moved into place, whereas an existing one,
 * recognised by its instance.cfg, is updated where it stands.
 */
#include "install/prism.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "support/destination_rig.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;
using Json = nlohmann::ordered_json;

// Folders end in "/" and separators are "/" on any system, so one expected set serves Windows and
// Linux, and an empty folder can't pass for a file.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
    return names;
}

TEST(PrismFormats, InstanceConfigText)
{
    EXPECT_EQ(formats::prismInstanceConfig("ZARNITH"),
              "[General]\nConfigVersion=1.3\nInstanceType=OneSix\niconKey=fabricmc\nname=ZARNITH\n");
}

TEST(PrismFormats, NewComponentList)
{
    // Receives the reason when prismPack returns no text.
    catalog::Message error;
    // An empty first argument means there is no list yet. The intermediary component takes the
    // Minecraft version, not the loader's.
    EXPECT_EQ(formats::prismPack("", "1.21.11", "0.17.3", error),
              "{\n"
              "  \"components\": [\n"
              "    {\n"
              "      \"important\": true,\n"
              "      \"uid\": \"net.minecraft\",\n"
              "      \"version\": \"1.21.11\"\n"
              "    },\n"
              "    {\n"
              "      \"dependencyOnly\": true,\n"
              "      \"uid\": \"net.fabricmc.intermediary\",\n"
              "      \"version\": \"1.21.11\"\n"
              "    },\n"
              "    {\n"
              "      \"uid\": \"net.fabricmc.fabric-loader\",\n"
              "      \"version\": \"0.17.3\"\n"
              "    }\n"
              "  ],\n"
              "  \"formatVersion\": 1\n"
              "}\n");
}

TEST(PrismFormats, ExistingComponentListsAreUpdatedInPlace)
{
    // A component is found by its uid, and its version changes without moving it or dropping its
    // other members. Missing ones go to the end in the order game, intermediary, loader. In the
    // second row the loader is already there, so the game and the intermediary are added after it.
    // formatVersion becomes 1 whatever it was.
    const struct {
        const char* name;
        const char* existing;
        // The adjacent raw strings join into one line, in the form dump() writes without
        // indentation.
        const char* expected; // compact
    } cases[] = {
        { "older game with cached members; missing components appended",
          R"({"formatVersion":1,"components":[{"cachedName":"LWJGL 3","uid":"org.lwjgl3","version":"3.3.3"},)"
          R"({"cachedName":"Minecraft","important":true,"uid":"net.minecraft","version":"1.21.1"}],"x":true})",
          R"({"formatVersion":1,"components":[{"cachedName":"LWJGL 3","uid":"org.lwjgl3","version":"3.3.3"},)"
          R"({"cachedName":"Minecraft","important":true,"uid":"net.minecraft","version":"1.21.11"},)"
          R"({"dependencyOnly":true,"uid":"net.fabricmc.intermediary","version":"1.21.11"},)"
          R"({"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],"x":true})" },
        { "component without version gets it appended; only the first match changes",
          R"({"components":[{"uid":"net.fabricmc.fabric-loader"},{"uid":"net.fabricmc.fabric-loader","version":"0.1"}]})",
          R"({"components":[{"uid":"net.fabricmc.fabric-loader","version":"0.17.3"},)"
          R"({"uid":"net.fabricmc.fabric-loader","version":"0.1"},)"
          R"({"important":true,"uid":"net.minecraft","version":"1.21.11"},)"
          R"({"dependencyOnly":true,"uid":"net.fabricmc.intermediary","version":"1.21.11"}],"formatVersion":1})" },
        { "a uid that is not a string matches nothing; other elements stay",
          R"({"components":[{"uid":7,"version":"a"},"text",{"uid":"net.minecraft","version":"1.20"}],"formatVersion":2})",
          R"({"components":[{"uid":7,"version":"a"},"text",{"uid":"net.minecraft","version":"1.21.11"},)"
          R"({"dependencyOnly":true,"uid":"net.fabricmc.intermediary","version":"1.21.11"},)"
          R"({"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],"formatVersion":1})" },
        { "components that are not an array are replaced", R"({"components":{"uid":"net.minecraft"}})",
          R"({"components":[{"important":true,"uid":"net.minecraft","version":"1.21.11"},)"
          R"({"dependencyOnly":true,"uid":"net.fabricmc.intermediary","version":"1.21.11"},)"
          R"({"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],"formatVersion":1})" },
    };
    for (const auto& c : cases) {
        catalog::Message error;
        const auto pack = formats::prismPack(c.existing, "1.21.11", "0.17.3", error);
        ASSERT_TRUE(pack) << c.name << ": " << error;
        // Parsing and dumping removes the whitespace, while ordered_json keeps member order, so a
        // moved member still fails the comparison.
        EXPECT_EQ(Json::parse(*pack).dump(), c.expected) << c.name;
    }

    // Some are valid JSON but not an object, one is cut off, and one hides more text behind a zero
    // byte, which a reader that stops at the zero would miss. The last is balanced but 100000
    // levels deep, where recursive code could overflow the stack instead of reporting an error.
    const std::string bads[] = { "[]", "{", "null", "\"x\"", std::string("{}") + '\0' + "{\"components\":[]}",
                                 std::string(100000, '[') + std::string(100000, ']') };
    for (const std::string& bad : bads) {
        catalog::Message error;
        // Shows 20 characters of the input, as the deepest one is 200000 long.
        EXPECT_FALSE(formats::prismPack(bad, "1.21.11", "0.17.3", error)) << bad.substr(0, 20);
        EXPECT_EQ(error, "the instance's mmc-pack.json could not be read") << bad.substr(0, 20);
    }
}

TEST(PrismFormats, ForeignNumbersAreWrittenBackAsTheyWere)
{
    // Numbers that a round trip through double or a 64-bit integer would alter: 1.50 would lose
    // its zero, the 30-digit value its last digits, and the order is one below the smallest 64-bit
    // integer.
    const char* existing = R"({"components":[{"uid":"org.lwjgl3","cachedVolatile":1.50,"build":123456789012345678901234567890},)"
                           R"({"uid":"net.minecraft","version":"1.21.1","order":-9223372036854775809}],"formatVersion":1,"t":1e5})";
    catalog::Message error;
    const auto pack = formats::prismPack(existing, "1.21.11", "0.17.3", error);
    ASSERT_TRUE(pack) << error;
    // Each piece includes the comma or line break after the number, so extra digits at its end
    // would not match.
    for (const char* kept : { "\"cachedVolatile\": 1.50,", "\"build\": 123456789012345678901234567890\n",
                              "\"order\": -9223372036854775809\n", "\"t\": 1e5\n" })
        EXPECT_NE(pack->find(kept), std::string::npos) << kept << " in\n" << *pack;
}

// Gives each test its own server and a Prism data folder that already holds a user's instance,
// Vanilla.
class PrismStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeTestFile(temp / "prismlauncher.cfg", test::destinationFixture("prism/prismlauncher.cfg")));
        for (const char* file : { "instance.cfg", "mmc-pack.json" }) {
            ASSERT_TRUE(test::writeTestFile(temp / "instances/Vanilla" / file,
                                            test::destinationFixture(std::string("prism/instances/Vanilla/") + file)));
        }
    }

    // May be called repeatedly in one test; each call is a new job on the same folder and server.
    RunSnapshot install() { return test::runJob(rig.context(Destination::PrismLauncher, temp.string())); }

    DestinationRig rig;
    TempFolder temp;
    // Built from temp, so the declaration order of the two matters.
    const fs::path instance = temp / "instances/ZARNITH";
};

TEST_F(PrismStep, NewInstanceIsMovedIntoPlaceWhole)
{
    const RunSnapshot done = install();
    ASSERT_FALSE(done.failed) << done.error;
    // The complete content, so a stray temporary or lock file inside the instance would fail here.
    EXPECT_EQ(tree(instance), (std::set<std::string>{ "instance.cfg", "mmc-pack.json", "minecraft/", "minecraft/mods/",
                                                       "minecraft/mods/zarnith-1.0.3.jar" }));
    EXPECT_EQ(test::readTestFile(instance / "instance.cfg"), formats::prismInstanceConfig("ZARNITH"));
    catalog::Message error;
    // The job has to pick loader 0.17.3 from the served list by itself to produce this text.
    EXPECT_EQ(test::readTestFile(instance / "mmc-pack.json"), formats::prismPack("", "1.21.11", "0.17.3", error));
    EXPECT_EQ(test::readTestFile(instance / "minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    // The staging area stays, empty; the user's instance is untouched.
    EXPECT_TRUE(fs::is_empty(temp / "instances/.tmp"));
    EXPECT_EQ(test::readTestFile(temp / "instances/Vanilla/mmc-pack.json"),
              test::destinationFixture("prism/instances/Vanilla/mmc-pack.json"));
}

TEST_F(PrismStep, ExistingInstanceGetsOnlyItsComponentsUpdated)
{
    // An instance the user has played: Prism's own settings and cached components.
    const std::string config = test::destinationFixture("prism/instances/Vanilla/instance.cfg");
    // This file is what makes the folder an existing instance.
    ASSERT_TRUE(test::writeTestFile(instance / "instance.cfg", config));
    ASSERT_TRUE(test::writeTestFile(instance / "mmc-pack.json", test::destinationFixture("prism/instances/Vanilla/mmc-pack.json")));
    ASSERT_TRUE(test::writeTestFile(instance / "minecraft/options.txt", "fov:90\n"));

    // The second round meets the components the first one added. It must find them by uid rather
    // than append them again, which the single copies in the expected list prove.
    for (int round = 0; round < 2; ++round) {
        const RunSnapshot done = install();
        ASSERT_FALSE(done.failed) << done.error;
    }
    EXPECT_EQ(test::readTestFile(instance / "instance.cfg"), config);
    EXPECT_EQ(test::readTestFile(instance / "minecraft/options.txt"), "fov:90\n");
    EXPECT_EQ(test::readTestFile(instance / "minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);

    Json expected = Json::parse(test::destinationFixture("prism/instances/Vanilla/mmc-pack.json"));
    // Index 1 is the game's entry in the fixture. Its other members are left alone here, so the
    // update must keep them too.
    expected["components"][1]["version"] = "1.21.11";
    // A braced list of name and value pairs becomes one JSON object.
    expected["components"].push_back({ { "dependencyOnly", true }, { "uid", "net.fabricmc.intermediary" }, { "version", "1.21.11" } });
    expected["components"].push_back({ { "uid", "net.fabricmc.fabric-loader" }, { "version", "0.17.3" } });
    EXPECT_EQ(Json::parse(test::readTestFile(instance / "mmc-pack.json").value_or("")), expected);
    // An update in place creates no staging folder.
    EXPECT_FALSE(fs::exists(temp / "instances/.tmp"));
}

TEST_F(PrismStep, GameFolderOfAnExistingInstance)
{
    // The dotted folder is used just when it stands alone; with both or neither, the jar goes to
    // "minecraft".
    const struct {
        const char* name;
        bool dotFolder;
        bool plainFolder;
        const char* mods;
    } cases[] = {
        { "only .minecraft", true, false, ".minecraft/mods" },
        { "both folders", true, true, "minecraft/mods" },
        { "neither", false, false, "minecraft/mods" },
    };
    for (const auto& c : cases) {
        // Clears the game folders of the previous row, which would change the choice in this one.
        fs::remove_all(instance);
        ASSERT_TRUE(test::writeTestFile(instance / "instance.cfg", "[General]\nname=ZARNITH\n"));
        if (c.dotFolder)
            fs::create_directories(instance / ".minecraft");
        if (c.plainFolder)
            fs::create_directories(instance / "minecraft");
        const RunSnapshot done = install();
        ASSERT_FALSE(done.failed) << c.name << ": " << done.error;
        EXPECT_EQ(test::readTestFile(instance / c.mods / "zarnith-1.0.3.jar"), rig.served.bytes) << c.name;
        // No mmc-pack.json before: a fresh one.
        catalog::Message error;
        EXPECT_EQ(test::readTestFile(instance / "mmc-pack.json"), formats::prismPack("", "1.21.11", "0.17.3", error));
    }
}

TEST_F(PrismStep, UnreadableComponentListFailsAndStaysAsItWas)
{
    ASSERT_TRUE(test::writeTestFile(instance / "instance.cfg", "[General]\n"));
    // Valid JSON, but an array where an object is needed.
    ASSERT_TRUE(test::writeTestFile(instance / "mmc-pack.json", "[\"not an object\"]"));
    const RunSnapshot done = install();
    EXPECT_TRUE(done.failed);
    // The message of prismPack with a full stop added by the run.
    EXPECT_EQ(done.error, "the instance's mmc-pack.json could not be read.");
    EXPECT_EQ(test::readTestFile(instance / "mmc-pack.json"), "[\"not an object\"]");
    // No game folder was made, so the component list is checked before the jar is placed.
    EXPECT_FALSE(fs::exists(instance / "minecraft"));
}

TEST_F(PrismStep, ComponentListsBeyondReadingStayAsTheyWere)
{
    ASSERT_TRUE(test::writeTestFile(instance / "instance.cfg", "[General]\n"));
    // The zero byte is added as a char, because a string literal passed to std::string would end
    // at it.
    for (const std::string& text : { std::string("{\"components\":[]}") + '\0' + "trailing bytes",
                                     std::string(100000, '[') + std::string(100000, ']') }) {
        ASSERT_TRUE(test::writeTestFile(instance / "mmc-pack.json", text));
        const RunSnapshot done = install();
        EXPECT_TRUE(done.failed);
        EXPECT_EQ(done.error, "the instance's mmc-pack.json could not be read.");
        // EXPECT_TRUE on the comparison, as EXPECT_EQ would print the long texts on failure.
        EXPECT_TRUE(test::readTestFile(instance / "mmc-pack.json") == text) << "changed";
    }
}

TEST_F(PrismStep, AFolderInTheWayIsLeftAloneAndOnlyTheStagingAreaRemains)
{
    // With no instance.cfg the folder isn't taken for an instance. The job prepares a new one, and
    // moving that into place fails because the target isn't empty.
    ASSERT_TRUE(test::writeTestFile(instance / "notes.txt", "mine"));
    const RunSnapshot done = install();
    EXPECT_TRUE(done.failed);
    // The reason in the brackets may differ between systems, so the test fixes just the text
    // around it.
    EXPECT_TRUE(done.error.str().starts_with("couldn't add the instance to " + (temp / "instances").string() + " ("))
        << done.error;
    EXPECT_TRUE(done.error.str().ends_with(")."));
    EXPECT_EQ(tree(instance), std::set<std::string>{ "notes.txt" });
    EXPECT_EQ(test::readTestFile(instance / "notes.txt"), "mine");
    // The prepared instance is removed after the failed move; the empty staging folder may stay.
    EXPECT_TRUE(fs::is_empty(temp / "instances/.tmp"));
}

TEST_F(PrismStep, InstancesFolderFromTheSettings)
{
    // Replaces the fixture's settings with an absolute, quoted folder that doesn't exist yet, so
    // the install has to create it.
    ASSERT_TRUE(test::writeTestFile(temp / "prismlauncher.cfg", "[General]\nInstanceDir=\"" + (temp / "elsewhere").string() + "\"\n"));
    const RunSnapshot done = install();
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(test::readTestFile(temp / "elsewhere/ZARNITH/minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    // Nothing may appear in the default place once the settings name another.
    EXPECT_FALSE(fs::exists(instance));
}

} // namespace
} // namespace zarnith
